#!/usr/bin/env python3
"""Writes the seed files of the config_records and zip fuzz targets (run once; the files are kept).

Configuration blocks come from the build's writer; archives from Info-ZIP zip (stored, deflated,
nested folders, empty files, modes, extended timestamps, bzip2, encryption) and from python3's
zipfile for what zip never writes (hostile names, links, MS-DOS attributes).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
WRITER = os.path.join(HERE, '..', 'tools', 'common', 'make_config_records.py')


def folder(target):
    path = os.path.join(HERE, 'corpus', target)
    os.makedirs(path, exist_ok=True)
    return path


def config_seeds():
    out = folder('config_records')
    blocks = {
        'launcher.bin': ['string:AppName=Skyforge', 'int16:AppVersion=354', 'string:GameFileName=Skyforge',
                         'string:ManualFileName=Manuel.exe', 'string:UninstallFileName=Uninstall.exe',
                         'string:WebSite=skyforge.example', 'int16:LauncherVersion=101'],
        'installer.bin': ['string:AppName=Skyforge', 'string:GameFileName=Skyforge',
                          'string:DefaultGamePath=Jeux/Skyforge', 'int16:LauncherVersion=101',
                          'int16:AppVersion=354', 'string:UninstallTitle=Skyforge (désinstaller)',
                          'string:UninstallFileName=Uninstall.exe'],
        'twice.bin': ['string:WebSite=first.example', 'string:WebSite=second.example', 'string:Empty='],
    }
    for name, records in blocks.items():
        subprocess.run([sys.executable, WRITER, os.path.join(out, name)] + records, check=True)
    # A nested list behind a path ("\x05Outer" selects the record Outer).
    with tempfile.TemporaryDirectory() as scratch:
        inner = os.path.join(scratch, 'inner')
        subprocess.run([sys.executable, WRITER, inner, 'string:Host=inner.example', 'int16:Port=80'], check=True)
        data = open(inner, 'rb').read()
        record = b'Outer\0' + (1).to_bytes(4, 'little') + len(data).to_bytes(4, 'little') + data
        with open(os.path.join(out, 'nested.bin'), 'wb') as f:
            f.write(b'\x05Outer' + record)


def zip_seeds():
    out = folder('zip')
    with tempfile.TemporaryDirectory() as scratch:
        tree = os.path.join(scratch, 'tree')
        os.makedirs(os.path.join(tree, 'a', 'b'))
        os.makedirs(os.path.join(tree, 'a', 'empty'))
        with open(os.path.join(tree, 'top.txt'), 'w') as f:
            f.write('hello ' * 40)
        with open(os.path.join(tree, 'a', 'b', 'deep.txt'), 'w') as f:
            f.write('deep\n' * 30)
        open(os.path.join(tree, 'empty.txt'), 'w').close()
        with open(os.path.join(tree, 'run.sh'), 'w') as f:
            f.write('#!/bin/sh\n')
        os.chmod(os.path.join(tree, 'run.sh'), 0o755)
        for name, options, members in [('deflated.zip', ['-r'], ['.']), ('stored.zip', ['-r', '-0'], ['.']),
                                       ('bzip2.zip', ['-Z', 'bzip2'], ['top.txt']),
                                       ('encrypted.zip', ['-P', 'secret'], ['top.txt'])]:
            target = os.path.join(out, name)
            if os.path.exists(target):
                os.remove(target)
            subprocess.run(['zip', '-q'] + options + [target] + members,
                           cwd=tree, check=True)
    with zipfile.ZipFile(os.path.join(out, 'hostile.zip'), 'w', zipfile.ZIP_DEFLATED) as z:
        for name in ['C:\\..\\..\\drive.txt', '../evil.txt', 'a/../../b.txt', '//etc/x.txt', 'dir\\sub\\back.txt',
                     'ctl\x01.txt', 'dir/']:
            z.writestr(name, 'data of ' + name)
        link = zipfile.ZipInfo('link')
        link.create_system = 3
        link.external_attr = (0o120777 << 16)
        z.writestr(link, '../outside')
        dos = zipfile.ZipInfo('dos.txt', (1999, 12, 31, 23, 59, 58))
        dos.create_system = 0
        dos.external_attr = 0x21
        z.writestr(dos, 'read-only on MS-DOS')


if __name__ == '__main__':
    if not shutil.which('zip'):
        raise SystemExit('Info-ZIP zip is needed')
    config_seeds()
    zip_seeds()
