"""A Python user of libtrilateration_.so through ctypes (the README's example).

Usage: python3 ctypes_client.py PATH_TO_libtrilateration_.so
"""
import ctypes
import sys


class Vec3d(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double), ("z", ctypes.c_double)]


class AncRange(ctypes.Structure):
    _fields_ = [("id", ctypes.c_int32), ("dist", ctypes.c_int32)]


lib = ctypes.CDLL(sys.argv[1])
lib.GetLocation.argtypes = [ctypes.POINTER(Vec3d), ctypes.POINTER(Vec3d), ctypes.POINTER(ctypes.c_int)]
lib.GetLocation.restype = ctypes.c_int

anchors = (Vec3d * 8)(Vec3d(0, 0, 3), Vec3d(10, 0, 3), Vec3d(0, 10, 3))
ranges = (ctypes.c_int * 8)(5831, 8602, 7348, 0, 0, 0, 0, 0)
best = Vec3d()
result = lib.GetLocation(ctypes.byref(best), anchors, ranges)
print("GetLocation %d %.3f %.3f %.3f" % (result, best.x, best.y, best.z))

table = (AncRange * 9).in_dll(lib, "valid_anc_num")
print("valid_anc_num " + " ".join("%d:%d" % (e.id, e.dist) for e in table[:4]))
