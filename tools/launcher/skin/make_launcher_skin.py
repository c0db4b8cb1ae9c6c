#!/usr/bin/env python3
"""Draws the launcher's skin: the 25 bitmaps of the main and update windows as 24-bit BMP files with
their French labels, and the zip archive of them in name order (resource 118).

usage: make_launcher_skin.py <output folder> <archive>
"""
import os
import sys
import zipfile

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common"))
from skin_drawing import font, gradient  # noqa: E402

MAIN_SIZE = (600, 300)
UPDATER_SIZE = (480, 120)

NIGHT = (24, 30, 48)
PANEL = (38, 46, 70)
EDGE = (92, 104, 140)
TEXT = (214, 220, 236)
GOLD = (240, 196, 92)
EMBER = (112, 64, 28)
DARK_GREY = (0x33, 0x33, 0x33)  # the update window's text background


def button(size, label, lit, text_size=16):
    """A framed button; lit ones glow gold."""
    image = gradient(size, (120, 86, 40) if lit else (58, 66, 96), EMBER if lit else PANEL)
    draw = ImageDraw.Draw(image)
    draw.rectangle([0, 0, size[0] - 1, size[1] - 1], outline=GOLD if lit else EDGE)
    face = font(text_size, bold=True)
    box = draw.textbbox((0, 0), label, font=face)
    at = ((size[0] - (box[2] - box[0])) // 2 - box[0], (size[1] - (box[3] - box[1])) // 2 - box[1])
    draw.text(at, label, font=face, fill=(255, 240, 200) if lit else TEXT)
    return image


def frame(title, lines):
    image = gradient((350, 250), PANEL, NIGHT)
    draw = ImageDraw.Draw(image)
    draw.rectangle([0, 0, 349, 249], outline=EDGE)
    draw.text((18, 16), title, font=font(22, bold=True), fill=GOLD)
    draw.line([(18, 48), (331, 48)], fill=EDGE)
    for i, line in enumerate(lines):
        draw.text((18, 64 + 24 * i), line, font=font(15), fill=TEXT)
    return image


def background():
    image = gradient(MAIN_SIZE, (40, 52, 84), (10, 12, 22))
    draw = ImageDraw.Draw(image)
    draw.rectangle([0, 0, MAIN_SIZE[0] - 1, MAIN_SIZE[1] - 1], outline=EDGE)
    # Mountains along the bottom, the game's name in the corner.
    draw.polygon([(0, 299), (60, 250), (120, 270), (200, 222), (280, 262), (360, 240), (440, 274), (520, 236),
                  (599, 266), (599, 299)], fill=(18, 22, 36))
    draw.text((512, 279), "Skyforge", font=font(14, bold=True), fill=EDGE)
    return image


def updater(with_cancel):
    image = Image.new("RGB", UPDATER_SIZE, DARK_GREY)
    draw = ImageDraw.Draw(image)
    draw.rectangle([0, 0, UPDATER_SIZE[0] - 1, UPDATER_SIZE[1] - 1], outline=EDGE)
    draw.rectangle([10, 32, 469, 55], outline=EDGE, fill=(24, 24, 24))  # the bar's slot
    if with_cancel:
        image.paste(button((180, 26), "Annuler", False, 15), (150, 86))
    return image


def bar_body():
    return gradient((440, 20), (250, 214, 120), (176, 110, 36))


def bar_end():
    image = Image.new("RGB", (16, 20), (24, 24, 24))
    draw = ImageDraw.Draw(image)
    draw.pieslice([-16, 0, 15, 19], -90, 90, fill=(236, 180, 84))
    return image


def members():
    return {
        "fond.bmp": background(),
        "cadre-defaut.bmp": frame("Bienvenue", ["Bienvenue dans Skyforge.", "Choisissez une action à gauche."]),
        "cadre-jouer.bmp": frame("Jouer", ["Lancer la partie."]),
        "cadre-manuel.bmp": frame("Manuel", ["Lire le manuel du jeu."]),
        "cadre-desinstaller.bmp": frame("Désinstaller", ["Retirer Skyforge de cet ordinateur.", "Vos sauvegardes peuvent être conservées."]),
        "cadre-northwind.bmp": frame("Northwind", ["Les créateurs de Skyforge."]),
        "cadre-site.bmp": frame("Site officiel", ["Nouvelles, aide et mises à jour", "sur le site du jeu."]),
        "northwind.bmp": button((180, 50), "Northwind", True, 20),
        "northwind_off.bmp": button((180, 50), "Northwind", False, 20),
        "jouer.bmp": button((150, 28), "Jouer", True),
        "jouer_off.bmp": button((150, 28), "Jouer", False),
        "manuel.bmp": button((150, 28), "Manuel", True),
        "manuel_off.bmp": button((150, 28), "Manuel", False),
        "desinstaller.bmp": button((150, 28), "Désinstaller", True),
        "desinstaller_off.bmp": button((150, 28), "Désinstaller", False),
        "site.bmp": button((190, 32), "Site officiel", True),
        "site_off.bmp": button((190, 32), "Site officiel", False),
        "mise-a-jour.bmp": button((190, 32), "Mise à jour", False),
        "mise-a-jour-actif.bmp": button((190, 32), "Mise à jour", True),
        "quitter.bmp": button((59, 24), "Quitter", True, 12),
        "quitter_off.bmp": button((59, 24), "Quitter", False, 12),
        "updater.bmp": updater(True),
        "updater-annuler.bmp": button((180, 26), "Annuler", True, 15),
        "updateBar.bmp": bar_body(),
        "updateBout.bmp": bar_end(),
    }


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    folder, archive = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    images = members()
    with zipfile.ZipFile(archive + ".part", "w", zipfile.ZIP_DEFLATED) as out:
        # Name order: the info frames then paint over the default one.
        for name in sorted(images):
            path = os.path.join(folder, name)
            images[name].save(path, "BMP")
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as data:
                out.writestr(info, data.read())
    os.replace(archive + ".part", archive)


if __name__ == "__main__":
    main()
