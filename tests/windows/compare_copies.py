"""Compares a copy made on Windows with the Linux build's, entry for entry.

The fitted font scale of a frame depends on the fonts the system has (Wine has few): in slides, the values of
fontScale and lnSpcReduction may differ, but each must be one the fit can give. Everything else must be equal.
  python3 compare_copies.py LINUX_COPY WINDOWS_COPY     prints the frames whose scale differs; exit 1 on a difference
"""
import re
import sys
import zipfile

SCALE = re.compile(rb'<a:normAutofit((?: (?:fontScale|lnSpcReduction)="[^"]*")*)/>')
ATTRIBUTE = re.compile(rb'(fontScale|lnSpcReduction)="([^"]*)"')


def sane(attributes):
    for name, value in ATTRIBUTE.findall(attributes):
        number = int(value)
        if name == b"fontScale" and not (25000 <= number < 100000 and number % 2500 == 0):
            return False
        if name == b"lnSpcReduction" and number not in (10000, 20000):
            return False
    return True


def main(linux_path, windows_path):
    with zipfile.ZipFile(linux_path) as linux, zipfile.ZipFile(windows_path) as windows:
        names = [info.filename for info in linux.infolist()]
        if names != [info.filename for info in windows.infolist()]:
            print("the entries or their order differ")
            return 1
        differing = 0
        for name in names:
            a, b = linux.read(name), windows.read(name)
            if a == b:
                continue
            if not name.startswith("ppt/slides/slide"):
                print(f"{name} differs")
                return 1
            if SCALE.sub(b"<a:normAutofit/>", a) != SCALE.sub(b"<a:normAutofit/>", b):
                print(f"{name} differs beyond the fitted scales")
                return 1
            for attributes in SCALE.findall(b):
                if not sane(attributes):
                    print(f"{name}: a scale the fit cannot give: {attributes.decode()}")
                    return 1
            differing += sum(1 for x, y in zip(SCALE.findall(a), SCALE.findall(b)) if x != y)
        print(differing)
        return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
