#!/usr/bin/env python3
"""Draws the installer's skin: the 38 bitmaps of the wizard (pages, highlighted buttons and links,
progress bars) as 24-bit BMP files with their French labels, and the zip archive of them (resource
104).

usage: make_installer_skin.py <output folder> <archive>
"""
import os
import sys
import zipfile

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from skin_drawing import font, gradient  # noqa: E402

PAGE = (480, 340)
NIGHT = (22, 28, 44)
DUSK = (46, 38, 62)
EDGE = (92, 104, 140)
TEXT = (214, 220, 236)
GOLD = (240, 196, 92)
FIELD = (0x29, 0x29, 0x29)  # the folder text's background
LINK = (120, 170, 240)

# Places of the wizard's items (their positions are the program's).
BUTTON = (110, 24)
BROWSE = (100, 22)
CLOSE = (27, 20)
LINK_SIZE = (200, 14)
BAR = (300, 12)
BAR_AT = (11, 298)
NEXT_AT = (355, 120)
BACK_AT = (355, 150)
BROWSE_AT = (346, 312)
CLOSE_AT = (453, 0)
FOLDER_FIELD = (36, 311, 335, 332)

LINKS = {
    "lien-northwind.bmp": ((29, 275), "www.northwind.example"),
    "lien-skyforge.bmp": ((33, 163), "www.skyforge.example"),
    "lien-forum.bmp": ((30, 275), "Le forum de Skyforge"),
}
BUTTONS = {
    "suivant.bmp": (NEXT_AT, BUTTON, "Suivant >"),
    "terminer.bmp": (NEXT_AT, BUTTON, "Terminer"),
    "precedent.bmp": (BACK_AT, BUTTON, "< Précédent"),
    "btquitter.bmp": (BACK_AT, BUTTON, "Quitter"),
    "parcourir.bmp": (BROWSE_AT, BROWSE, "Parcourir..."),
    "quitter.bmp": (CLOSE_AT, CLOSE, "X"),
}


def button(size, label, lit):
    """A framed button; lit ones glow gold."""
    image = gradient(size, (120, 86, 40) if lit else (58, 66, 96), (112, 64, 28) if lit else (38, 46, 70))
    draw = ImageDraw.Draw(image)
    draw.rectangle([0, 0, size[0] - 1, size[1] - 1], outline=GOLD if lit else EDGE)
    face = font(12 if size[1] < 22 else 14, bold=True)
    box = draw.textbbox((0, 0), label, font=face)
    at = ((size[0] - (box[2] - box[0])) // 2 - box[0], (size[1] - (box[3] - box[1])) // 2 - box[1])
    draw.text(at, label, font=face, fill=(255, 240, 200) if lit else TEXT)
    return image


def link(at, label):
    """A highlighted link, over the pages' background at its place."""
    image = gradient(PAGE, NIGHT, DUSK).crop((at[0], at[1], at[0] + LINK_SIZE[0], at[1] + LINK_SIZE[1]))
    draw = ImageDraw.Draw(image)
    draw.text((0, 0), label, font=font(12), fill=GOLD)
    draw.line([(0, 13), (draw.textlength(label, font=font(12)), 13)], fill=GOLD)
    return image


def page(title, lines, buttons, links=(), field=False, bar=False):
    image = gradient(PAGE, NIGHT, DUSK)
    draw = ImageDraw.Draw(image)
    draw.rectangle([0, 0, PAGE[0] - 1, PAGE[1] - 1], outline=EDGE)
    draw.text((24, 18), "Skyforge", font=font(26, bold=True), fill=GOLD)
    draw.text((24, 60), title, font=font(17, bold=True), fill=TEXT)
    y = 92
    for line in lines:
        draw.text((24, y), line, font=font(13), fill=TEXT)
        y += 19
    for name in buttons:
        at, size, label = BUTTONS[name]
        image.paste(button(size, label, False), at)
    for name in links:
        (x, y), label = LINKS[name]
        draw.text((x, y), label, font=font(12), fill=LINK)
        draw.line([(x, y + 13), (x + draw.textlength(label, font=font(12)), y + 13)], fill=LINK)
    if field:
        draw.rectangle(FOLDER_FIELD, fill=FIELD, outline=EDGE)
    if bar:
        draw.rectangle([BAR_AT[0] - 1, BAR_AT[1] - 1, BAR_AT[0] + BAR[0], BAR_AT[1] + BAR[1]], outline=EDGE, fill=NIGHT)
    return image


def progress(percent):
    image = Image.new("RGB", BAR, NIGHT)
    filled = BAR[0] * percent // 100
    if filled:
        image.paste(gradient((filled, BAR[1]), GOLD, (200, 120, 40)), (0, 0))
    return image


def skin():
    members = {}
    for percent in range(0, 101, 5):
        members["barre-pourcentage%d.bmp" % percent] = progress(percent)
    for name, (at, label) in LINKS.items():
        members[name] = link(at, label)
    members["page1.bmp"] = page("Bienvenue !", [
        "Ce programme va installer Skyforge sur votre ordinateur.",
        "Fermez les autres programmes avant de continuer,",
        "puis cliquez sur « Suivant »."], ["suivant.bmp", "btquitter.bmp", "quitter.bmp"])
    members["page2.bmp"] = page("Informations", [
        "Skyforge est un jeu de rôle créé par Northwind.",
        "Retrouvez les nouvelles du jeu sur son site :"],
        ["suivant.bmp", "precedent.bmp", "quitter.bmp"], ["lien-skyforge.bmp", "lien-northwind.bmp"])
    members["page3.bmp"] = page("Dossier d'installation", [
        "Le jeu sera installé dans le dossier ci-dessous.",
        "Cliquez sur « Parcourir... » pour en choisir un autre,",
        "puis sur « Suivant » pour lancer l'installation."],
        ["suivant.bmp", "precedent.bmp", "parcourir.bmp", "quitter.bmp"], field=True)
    for quarter in range(1, 5):
        members["page4.%d.bmp" % quarter] = page("Installation en cours...", [
            "Copie des fichiers du jeu (étape %d sur 4)." % quarter,
            "Veuillez patienter."], ["quitter.bmp"], bar=True)
    members["page5.bmp"] = page("Installation terminée", [
        "Skyforge est installé. Cliquez sur « Terminer »",
        "pour créer les raccourcis et lancer le jeu.",
        "Venez nous rejoindre sur le forum :"], ["terminer.bmp", "quitter.bmp"], ["lien-forum.bmp"], bar=True)
    for name, (at, size, label) in BUTTONS.items():
        members[name] = button(size, label, True)
    assert len(members) == 38
    return members


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    folder, archive = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    members = skin()
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for name in sorted(members):
            path = os.path.join(folder, name)
            members[name].save(path, "BMP")
            info = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read())


if __name__ == "__main__":
    main()
