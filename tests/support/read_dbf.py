"""Prints what an independent reader (python3-dbfread) finds in databases.

For each path: a line "records HEADER_LENGTH RECORD_LENGTH COUNT", then a
line "field NAME TYPE WIDTH DECIMALS" per field, then "values N" with the
count of records it reads. Exits 77 when dbfread is not installed."""
import sys

try:
    import dbfread
except ImportError:
    sys.exit(77)

for path in sys.argv[1:]:
    table = dbfread.DBF(path, load=False, ignore_missing_memofile=True, char_decode_errors="replace")
    h = table.header
    print("records", h.headerlen, h.recordlen, h.numrecords)
    for f in table.fields:
        print("field", f.name, f.type, f.length, f.decimal_count)
    print("values", sum(1 for _ in table))
