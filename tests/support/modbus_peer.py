#!/usr/bin/python3
"""A Modbus TCP server on pymodbus that the link's tests talk to: an
independent peer, with its own reading of the tag map and its own encoding.

Addresses are the protocol's, counted from 0 (zero_mode=True; pymodbus would
otherwise shift every address by one).

    modbus_peer.py --port-file FILE [--port N] [--map CSV] [--values JSON]
                   [--value NAME=V]... [--size N] [--delay S]

Every unit the map names gets all four tables, each just long enough for the
highest address the map uses in it (or --size entries), as a machine control
has only the registers it has: a request past the end answers exception 2. Commands on standard input, one a line:

    set UNIT TABLE ADDRESS RAW   put a raw register (or bit) value
    put NAME VALUE               encode a value by the map and put it
    fail UNIT TABLE ADDRESS      requests touching it answer exception 2
    heal UNIT TABLE ADDRESS      undo fail
    delay SECONDS                answer every request that much later
    get UNIT TABLE ADDRESS       print "UNIT TABLE ADDRESS RAW" on standard output

TABLE is holding, input, coil or discrete. The port it listens on is written
to the port file once it does.
"""
import argparse
import asyncio
import csv
import json
import logging
import os
import struct
import sys
import threading
import time

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server.async_io import ModbusTcpServer

TABLES = {"coil": "co", "discrete": "di", "holding": "hr", "input": "ir"}
WIDTH = {"int16": 1, "uint16": 1, "int32": 2, "uint32": 2, "float32": 2, "bool": 1}
DELAY = [0.0]


class PeerBlock(ModbusSequentialDataBlock):
    """A table that can refuse single addresses and answer slowly."""

    def __init__(self, size):
        super().__init__(0, [0] * max(size, 1))
        self.values = self.values[:size]  # a table the map does not use has no register at all
        self.failing = set()

    def validate(self, address, count=1):
        if any(a in self.failing for a in range(address, address + count)):
            return False
        return super().validate(address, count)

    def getValues(self, address, count=1):
        if DELAY[0] > 0:
            time.sleep(DELAY[0])
        return super().getValues(address, count)


def encode(row, value):
    kind = row["type"].strip().lower()
    if kind == "bool":
        return [1 if value else 0]
    scale = float(row["scale"]) if row["scale"].strip() else 1.0
    raw = value / scale
    pack = {"int16": ">h", "uint16": ">H", "int32": ">i", "uint32": ">I", "float32": ">f"}[kind]
    data = struct.pack(pack, raw if kind == "float32" else round(raw))
    words = [int.from_bytes(data[i : i + 2], "big") for i in range(0, len(data), 2)]
    if len(words) == 2 and row["order"].strip().lower() == "little":
        words.reverse()
    return words


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--map")
    ap.add_argument("--values")
    ap.add_argument("--value", action="append", default=[])
    ap.add_argument("--size", type=int, default=0)
    ap.add_argument("--delay", type=float, default=0.0)
    args = ap.parse_args()
    DELAY[0] = args.delay
    # The refusals and dropped connections the tests cause on purpose are no news.
    logging.disable(logging.CRITICAL)

    rows = {}
    if args.map:
        with open(args.map, newline="", encoding="utf-8-sig") as f:
            for row in csv.DictReader(f):
                rows[row["name"]] = {k.strip().lower(): v for k, v in row.items()}
    units = sorted({int(r["unit"]) for r in rows.values()}) or [1]
    def size(unit, table):
        if args.size:
            return args.size
        ends = [
            int(r["address"]) + WIDTH[r["type"].strip().lower()]
            for r in rows.values()
            if int(r["unit"]) == unit and r["table"].strip().lower() == table
        ]
        return max(ends or [0])

    blocks = {u: {t: PeerBlock(size(u, t)) for t in TABLES} for u in units}
    slaves = {
        u: ModbusSlaveContext(zero_mode=True, **{TABLES[t]: blocks[u][t] for t in TABLES}) for u in units
    }
    context = ModbusServerContext(slaves=slaves, single=False)

    def put(name, value):
        row = rows[name]
        block = blocks[int(row["unit"])][row["table"].strip().lower()]
        block.setValues(int(row["address"]), encode(row, value))

    values = {}
    if args.values:
        with open(args.values, encoding="utf-8") as f:
            values.update(json.load(f))
    for item in args.value:
        name, _, v = item.rpartition("=")
        values[name] = float(v)
    for name, v in values.items():
        put(name, v)

    def commands():
        for line in sys.stdin:
            parts = line.split()
            if not parts:
                continue
            try:
                if parts[0] == "delay":
                    DELAY[0] = float(parts[1])
                elif parts[0] == "put":
                    put(" ".join(parts[1:-1]), float(parts[-1]))
                else:
                    block = blocks[int(parts[1])][parts[2]]
                    address = int(parts[3])
                    if parts[0] == "set":
                        block.values[address] = int(parts[4])
                    elif parts[0] == "fail":
                        block.failing.add(address)
                    elif parts[0] == "heal":
                        block.failing.discard(address)
                    elif parts[0] == "get":
                        print(parts[1], parts[2], address, int(block.values[address]), flush=True)
            except (KeyError, IndexError, ValueError) as e:
                print("error", line.strip(), e, file=sys.stderr, flush=True)

    threading.Thread(target=commands, daemon=True).start()

    async def serve():
        server = ModbusTcpServer(context, address=("127.0.0.1", args.port), allow_reuse_address=True)
        task = asyncio.ensure_future(server.serve_forever())
        await server.serving
        port = server.server.sockets[0].getsockname()[1]
        tmp = args.port_file + ".tmp"
        with open(tmp, "w", encoding="ascii") as f:
            f.write(str(port))
        os.replace(tmp, args.port_file)
        await task

    asyncio.run(serve())


if __name__ == "__main__":
    main()
