#!/usr/bin/env python3
"""Writes the seed corpora of the fuzzers into tests/fuzz/corpus/<fuzzer>/.

tiff_probe: small TIFF files written byte by byte, so each shows one layout
or one fault on purpose: classic and BigTIFF in both byte orders, ImageJ
descriptions (counts in and out of range), missing size tags, loops in the
directory chain, links past the end, a file cut short.
path_expansion: paths with "~", "~user", variable references and the forms
that must be refused.

Run it again after changing it; the files are committed.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

SHORT, LONG, ASCII, LONG8 = 3, 4, 2, 16


class Tiff:
    """A TIFF with one-byte pages, laid out header, pages, directories."""

    def __init__(self, order="<", big=False):
        self.order, self.big = order, big

    def pack(self, fmt, *values):
        return struct.pack(self.order + fmt, *values)

    def header(self, first):
        mark = b"II" if self.order == "<" else b"MM"
        if self.big:
            return mark + self.pack("HHHQ", 43, 8, 0, first)
        return mark + self.pack("HI", 42, first)

    def entry(self, tag, kind, count, value):
        if self.big:
            size = {SHORT: 2, LONG: 4, ASCII: 1, LONG8: 8}[kind] * count
            if isinstance(value, bytes):
                field = value.ljust(8, b"\0")
            elif kind == SHORT:
                field = self.pack("H", value).ljust(8, b"\0")
            elif kind == LONG:
                field = self.pack("I", value).ljust(8, b"\0")
            else:
                field = self.pack("Q", value)
            assert size <= 8 or isinstance(value, int)
            return self.pack("HHQ", tag, kind, count) + field
        if isinstance(value, bytes):
            field = value.ljust(4, b"\0")
        elif kind == SHORT:
            field = self.pack("H", value).ljust(4, b"\0")
        else:
            field = self.pack("I", value)
        return self.pack("HHI", tag, kind, count) + field

    def file(self, pages, width=1, height=1, description=None, sizes=True, links=None):
        """links: {page: target page index, or ("offset", n)} overrides a link."""
        head = 16 if self.big else 8
        data = bytearray(b"\0" * pages)  # one pixel byte per page
        text_at = head + len(data)
        text = b""
        if description is not None:
            text = description.encode() + b"\0"
        body_end = text_at + len(text)
        entry_size, count_size, link_size = (20, 8, 8) if self.big else (12, 2, 4)
        directories = []
        for page in range(pages):
            entries = []
            if sizes:
                entries += [(256, LONG, 1, width), (257, LONG, 1, height)]
            entries += [(258, SHORT, 1, 8), (259, SHORT, 1, 1), (262, SHORT, 1, 1)]
            if page == 0 and text:
                inline = len(text) <= (8 if self.big else 4)
                entries.append((270, ASCII, len(text), text if inline else text_at))
            entries += [(273, LONG, 1, head + page), (277, SHORT, 1, 1), (278, LONG, 1, height),
                        (279, LONG, 1, 1)]
            directories.append(entries)
        size_of = [count_size + len(e) * entry_size + link_size for e in directories]
        offsets, at = [], body_end + (body_end % 2)
        for size in size_of:
            offsets.append(at)
            at += size
        out = bytearray(self.header(offsets[0] if pages else 0))
        out += data + text
        out += b"\0" * (offsets[0] - len(out)) if pages else b""
        for page, entries in enumerate(directories):
            link = offsets[page + 1] if page + 1 < pages else 0
            if links and page in links:
                target = links[page]
                link = target[1] if isinstance(target, tuple) else offsets[target]
            out += self.pack("Q" if self.big else "H", len(entries))
            for entry in entries:
                out += self.entry(*entry)
            out += self.pack("Q" if self.big else "I", link)
        return bytes(out)


def tiff_cases():
    cases = {}
    for order, name in (("<", "le"), (">", "be")):
        for big in (False, True):
            kind = "big" if big else "classic"
            t = Tiff(order, big)
            for pages in (1, 3, 9):
                cases[f"{kind}_{name}_{pages}"] = t.file(pages, width=640, height=480)
    t = Tiff()
    imagej = {
        "imagej_120": "ImageJ=1.54f\nimages=120\nslices=120\n",
        "imagej_zero": "ImageJ=1.54f\nimages=0\n",
        "imagej_negative": "ImageJ=1.54f\nimages=-5\n",
        "imagej_beyond_32_bits": "ImageJ=1.54f\nimages=4294967296\n",
        "imagej_blanks": "ImageJ\nimages= \t42 frames\n",
        "not_imagej": "images=120\n",
        "short_text": "I",
    }
    for name, text in imagej.items():
        cases[name] = t.file(3, description=text)
    cases["imagej_bigtiff_be"] = Tiff(">", True).file(2, description="ImageJ=1.54f\nimages=7\n")
    cases["no_size_tags"] = t.file(2, sizes=False)
    cases["loop_to_first"] = t.file(4, links={3: 0})
    cases["loop_to_middle"] = t.file(5, links={4: 2})
    cases["self_loop"] = t.file(3, links={1: 1})
    cases["link_past_end"] = t.file(3, links={1: ("offset", 1 << 20)})
    cases["be_ends_after_two"] = Tiff(">").file(3, links={1: ("offset", 0)})
    whole = t.file(4)
    cases["cut_in_directory"] = whole[:len(whole) - 20]
    cases["big_link_past_end"] = Tiff("<", True).file(3, links={0: ("offset", (1 << 63) + 5)})
    cases["header_only"] = t.header(8)
    return cases


def tiff_regressions():
    """Files that once gave a wrong answer."""
    return {"imagej_huge": Tiff().file(3, description="ImageJ=1.54f\nimages=99999999999999999999\n")}


def path_cases():
    return {
        "home": "~/stack.tif",
        "home_alone": "~",
        "user": "~root/x.tif",
        "no_user": "~volkit_no_such_user/x.tif",
        "variable": "~/$FUZZ_DIR/s.tif",
        "braces": "~/${FUZZ_DIR}x${EMPTY}.tif",
        "unset": "~/$FUZZ_UNSET",
        "later_tilde": "/data/run~1/x(1).tif",
        "blanks_quotes": "~/a b/'c' \"d\".tif",
        "dollars": "~/price$1 $$ $.tif$",
    }


def path_regressions():
    """Paths that once crashed, hung or changed the host's environment."""
    return {
        "unset_with_question": "~/${X?}",
        "assignment": "~/${LD_PRELOAD:=/path/evil.so}",
        "nested_arithmetic": "~/" + "$((" * 10000 + "1" + "))" * 10000,
        "nested_defaults": "~/" + "${a:-" * 10000 + "}" * 10000,
        "command": "~/$(touch /tmp/volkit_fuzz_marker)",
    }


def write(folder, cases):
    os.makedirs(folder, exist_ok=True)
    for name, content in cases.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content if isinstance(content, bytes) else content.encode())


def main():
    write(os.path.join(HERE, "corpus", "tiff_probe"), tiff_cases())
    write(os.path.join(HERE, "regressions", "tiff_probe"), tiff_regressions())
    write(os.path.join(HERE, "corpus", "path_expansion"), path_cases())
    write(os.path.join(HERE, "regressions", "path_expansion"), path_regressions())
    return 0


if __name__ == "__main__":
    sys.exit(main())
