#!/usr/bin/env python3
"""Runs a program with memory that is written refused as code, as the unit's
MemoryDenyWriteExecute= runs the panel:
    without-write-execute.py PROGRAM ARGS...
The kernel's own switch (prctl PR_SET_MDWE, Linux 6.3 and later) is set, then
PROGRAM replaces this process. Exit 77 where the kernel has no such switch.
"""
import ctypes
import os
import sys

PR_SET_MDWE = 65
PR_MDWE_REFUSE_EXEC_GAIN = 1

libc = ctypes.CDLL(None, use_errno=True)
if libc.prctl(PR_SET_MDWE, PR_MDWE_REFUSE_EXEC_GAIN, 0, 0, 0) != 0:
    print("this kernel cannot refuse writable code (prctl PR_SET_MDWE):", os.strerror(ctypes.get_errno()))
    sys.exit(77)
os.execv(sys.argv[1], sys.argv[1:])
