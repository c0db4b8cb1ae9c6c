"""Drawing helpers shared by the scripts that draw the tools' skins (python3 with PIL)."""
import os
import subprocess

from PIL import Image, ImageDraw, ImageFont


def font_file(bold=False):
    name = "LiberationSans-Bold.ttf" if bold else "LiberationSans-Regular.ttf"
    for folder in ("/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/liberation2"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return path
    pattern = "Liberation Sans:bold" if bold else "Liberation Sans"
    return subprocess.run(["fc-match", "-f", "%{file}", pattern], check=True, capture_output=True, text=True).stdout


def font(size, bold=False):
    return ImageFont.truetype(font_file(bold), size)


def gradient(size, top, bottom):
    """Rows going from colour top to colour bottom."""
    image = Image.new("RGB", size)
    draw = ImageDraw.Draw(image)
    for y in range(size[1]):
        t = y / max(size[1] - 1, 1)
        draw.line([(0, y), (size[0], y)], fill=tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
    return image
