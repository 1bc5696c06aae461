"""Reader pairs for bench/scene_pairs.py: runs of bytes that may continue a name but begin no token
(! ( ) * / : ; < = > ? @ \\ ^ | ~ & ' and the backquote), alone, between numbers and before a long
name, and runs of digits that end in no number. Each light form has the same size: blanks spread
the run's bytes apart, or end each digit run so that it is a number. Both forms end in one small
triangle, so that each run writes a mesh."""

HEADER = "#VRML V2.0 utf8\n"
TRIANGLE = ("Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
            "  coordIndex [ 0 1 2 -1 ] } }\n")

RUN_BYTES = 160000
NAME_BYTES = 40000


def write(path, body):
    with open(path, "w") as out:
        out.write(HEADER + body + "\n" + TRIANGLE)


def name_byte_run(path):
    write(path, "!" * RUN_BYTES)


def name_byte_pairs(path):
    write(path, "! " * (RUN_BYTES // 2))


def numbers_between_runs(path):
    write(path, "1!" * (RUN_BYTES // 2))


def numbers_between_blanks(path):
    write(path, "1 " * (RUN_BYTES // 2))


def run_before_long_name(path):
    write(path, "!" * NAME_BYTES + "n" * NAME_BYTES)


def pairs_before_long_name(path):
    write(path, "! " * (NAME_BYTES // 2) + "n" * NAME_BYTES)


# Every byte of the set, so that none of them is measured again from each of its places.
MIXED = "!()*/:;<=>?@\\^|~&'`"


def mixed_run(path):
    write(path, MIXED * (RUN_BYTES // len(MIXED)))


def mixed_spread(path):
    half = (RUN_BYTES // len(MIXED)) // 2
    write(path, (MIXED + " " * len(MIXED)) * half)


# Digits that end in no number: each start of the run is tried, and what the starts before found
# rules the rest out. The light form ends each run with blanks, so that it is a number.
DIGITS = 50


def digit_runs_without_numbers(path):
    write(path, ("1" * DIGITS + "..") * (RUN_BYTES // (DIGITS + 2)))


def digit_runs_as_numbers(path):
    write(path, ("1" * DIGITS + "  ") * (RUN_BYTES // (DIGITS + 2)))


PAIRS = [
    ("reader-name-byte-run", name_byte_run, name_byte_pairs),
    ("reader-numbers-in-a-run", numbers_between_runs, numbers_between_blanks),
    ("reader-run-before-a-name", run_before_long_name, pairs_before_long_name),
    ("reader-mixed-name-bytes", mixed_run, mixed_spread),
    ("reader-digit-runs", digit_runs_without_numbers, digit_runs_as_numbers),
]
