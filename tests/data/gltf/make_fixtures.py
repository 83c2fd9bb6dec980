#!/usr/bin/env python3
"""Writes the hand-made glTF fixtures of tests/gltf (run by hand; the outputs are committed).

Each file exercises one part of the importer with numbers small enough to
check by hand:
  primitives.gltf   one mesh, four primitives: indexed triangles (8-bit
                    indices), a strip (16-bit), a fan (32-bit), a non-indexed
                    triangle without normals (flat normals); TEXCOORD_0/1 with
                    a material reading set 1; normalized 8-bit vertex colours;
                    buffers as a data: URI.
  instanced.glb     one textured quad placed by two nodes (TRS and matrix) in
                    the default scene (the second of two); the image is in the
                    BIN chunk; alphaMode MASK with cutoff 0.3; a camera.
  skinned.glb       a ten-joint chain skinning a strip of vertices: JOINTS_0/1/2
                    (8- and 16-bit), WEIGHTS_0 normalized bytes, WEIGHTS_1
                    normalized shorts, WEIGHTS_2 floats (twelve influences: the
                    eight strongest stay); inverse bind matrices; one animation
                    with LINEAR rotation, STEP translation and CUBICSPLINE scale;
                    a morph target.
"""
import base64, json, math, struct

def pad4(b, fill=b"\0"):
    return b + fill * ((4 - len(b) % 4) % 4)

class Builder:
    def __init__(self):
        self.bin = b""
        self.doc = {"asset": {"version": "2.0", "generator": "make_fixtures.py"},
                    "buffers": [], "bufferViews": [], "accessors": []}

    def view(self, data, target=None, stride=None):
        self.bin = pad4(self.bin)
        view = {"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data)}
        if target: view["target"] = target
        if stride: view["byteStride"] = stride
        self.bin += data
        self.doc["bufferViews"].append(view)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, fmt, values, ctype, atype, count, normalized=False, minmax=False, target=None):
        data = struct.pack("<" + fmt * len(values), *values)
        acc = {"bufferView": self.view(data, target), "componentType": ctype, "count": count, "type": atype}
        if normalized: acc["normalized"] = True
        if minmax:
            n = {"VEC3": 3, "VEC2": 2, "SCALAR": 1, "VEC4": 4}[atype]
            acc["min"] = [min(values[i::n]) for i in range(n)]
            acc["max"] = [max(values[i::n]) for i in range(n)]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def floats(self, values, atype, count, **kw):
        return self.accessor("f", values, 5126, atype, count, minmax=(atype == "VEC3"), **kw)

    def write_gltf(self, name):
        self.doc["buffers"] = [{"byteLength": len(self.bin),
                                "uri": "data:application/octet-stream;base64," + base64.b64encode(self.bin).decode()}]
        with open(name, "w") as f:
            json.dump(self.doc, f, indent=1)

    def write_glb(self, name):
        self.bin = pad4(self.bin)
        self.doc["buffers"] = [{"byteLength": len(self.bin)}]
        js = pad4(json.dumps(self.doc).encode(), b" ")
        out = struct.pack("<III", 0x46546C67, 2, 12 + 8 + len(js) + 8 + len(self.bin))
        out += struct.pack("<II", len(js), 0x4E4F534A) + js + struct.pack("<II", len(self.bin), 0x004E4942) + self.bin
        with open(name, "wb") as f:
            f.write(out)

def primitives():
    b = Builder()
    quad = [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0]
    up = [0, 0, 1] * 4
    uv0 = [0, 0, 1, 0, 1, 1, 0, 1]
    uv1 = [0.5, 0.5, 0.75, 0.5, 0.75, 0.25, 0.5, 0.25]
    colors = [255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128]
    pos = b.floats(quad, "VEC3", 4)
    nrm = b.floats(up, "VEC3", 4)
    t0 = b.floats(uv0, "VEC2", 4)
    t1 = b.floats(uv1, "VEC2", 4)
    col = b.accessor("B", colors, 5121, "VEC4", 4, normalized=True)
    tri = b.accessor("B", [0, 1, 2, 0, 2, 3], 5121, "SCALAR", 6, target=34963)
    strip = b.accessor("H", [0, 1, 3, 2], 5123, "SCALAR", 4, target=34963)
    fan = b.accessor("I", [0, 1, 2, 3], 5125, "SCALAR", 4, target=34963)
    lone = b.floats([0, 0, 2, 0, 1, 2, 1, 0, 2], "VEC3", 3)  # faces +x after turning? (0,0,2),(0,1,2),(1,0,2): normal -z
    attrs = {"POSITION": pos, "NORMAL": nrm, "TEXCOORD_0": t0, "TEXCOORD_1": t1, "COLOR_0": col}
    b.doc["materials"] = [
        {"name": "Red", "pbrMetallicRoughness": {"baseColorFactor": [0.8, 0.1, 0.1, 1], "metallicFactor": 0}},
        {"name": "SecondSet", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0, "texCoord": 1}},
         "normalTexture": {"index": 0}, "emissiveFactor": [1, 1, 0]},
    ]
    b.doc["images"] = [{"uri": "checker.png"}]
    b.doc["textures"] = [{"source": 0}]
    b.doc["meshes"] = [{"name": "Primitives", "primitives": [
        {"attributes": attrs, "indices": tri, "material": 0},
        {"attributes": attrs, "indices": strip, "mode": 5, "material": 1},
        {"attributes": attrs, "indices": fan, "mode": 6},
        {"attributes": {"POSITION": lone}, "material": 0},
        {"attributes": {"POSITION": pos}, "indices": tri, "mode": 1},
    ]}]
    b.doc["nodes"] = [{"name": "Holder", "mesh": 0}]
    b.doc["scenes"] = [{"nodes": [0]}]
    b.doc["scene"] = 0
    b.write_gltf("primitives.gltf")

def instanced():
    b = Builder()
    pos = b.floats([-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1], "VEC3", 4)
    nrm = b.floats([0, 1, 0] * 4, "VEC3", 4)
    uv = b.floats([0, 1, 1, 1, 1, 0, 0, 0], "VEC2", 4)
    idx = b.accessor("H", [0, 2, 1, 0, 3, 2], 5123, "SCALAR", 6, target=34963)
    png = open("checker.png", "rb").read()
    b.doc["images"] = [{"bufferView": b.view(png), "mimeType": "image/png"}]
    b.doc["textures"] = [{"source": 0}]
    b.doc["materials"] = [{"name": "Checker", "alphaMode": "MASK", "alphaCutoff": 0.3,
                           "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "baseColorFactor": [1, 1, 1, 1]}}]
    b.doc["meshes"] = [{"name": "Quad", "primitives": [{"attributes": {"POSITION": pos, "NORMAL": nrm, "TEXCOORD_0": uv},
                                                         "indices": idx, "material": 0}]}]
    b.doc["cameras"] = [{"type": "perspective", "perspective": {"yfov": 0.8, "znear": 0.1}}]
    b.doc["nodes"] = [
        {"name": "Left", "mesh": 0, "translation": [-2, 0, 0]},
        # 90 degrees about glTF's Y (up), then 3 to the right and 1 up.
        {"name": "Right", "mesh": 0, "matrix": [0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 3, 1, 0, 1]},
        {"name": "Unused", "mesh": 0},
        {"name": "Eye", "camera": 0, "children": [0, 1]},
    ]
    b.doc["scenes"] = [{"name": "Other", "nodes": [2]}, {"name": "Main", "nodes": [3]}]
    b.doc["scene"] = 1
    b.write_glb("instanced.glb")

def skinned():
    b = Builder()
    joints = 10
    # A strip along glTF's Y (up) from 0 to 5, two vertices per level.
    verts, normals = [], []
    for level in range(6):
        for x in (-0.1, 0.1):
            verts += [x, level, 0]
            normals += [0, 0, 1]
    n = len(verts) // 3
    idx = []
    for level in range(5):
        a = level * 2
        idx += [a, a + 1, a + 3, a, a + 3, a + 2]
    pos = b.floats(verts, "VEC3", n)
    nrm = b.floats(normals, "VEC3", n)
    ind = b.accessor("B", idx, 5121, "SCALAR", len(idx), target=34963)
    # Twelve influences per vertex: joints 0..9 and 0, 1 again (merged as given), weights falling.
    j0, j1, j2, w0, w1, w2 = [], [], [], [], [], []
    raw = [12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1]
    for v in range(n):
        order = [(v // 2 + k) % joints for k in range(12)]
        j0 += order[0:4]; j1 += order[4:8]; j2 += order[8:12]
        total = sum(raw)
        w = [r / total for r in raw]
        w0 += [round(x * 255) for x in w[0:4]]
        w1 += [round(x * 65535) for x in w[4:8]]
        w2 += w[8:12]
    a_j0 = b.accessor("B", j0, 5121, "VEC4", n)
    a_j1 = b.accessor("H", j1, 5123, "VEC4", n)
    a_j2 = b.accessor("B", j2, 5121, "VEC4", n)
    a_w0 = b.accessor("B", w0, 5121, "VEC4", n, normalized=True)
    a_w1 = b.accessor("H", w1, 5123, "VEC4", n, normalized=True)
    a_w2 = b.floats(w2, "VEC4", n)
    morph = b.floats([0, 0, 0.1] * n, "VEC3", n)
    # Joint k stands at height k/2 (each 0.5 above its parent): its inverse bind moves down k/2.
    ibm = []
    for k in range(joints):
        ibm += [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -k * 0.5, 0, 1]
    a_ibm = b.floats(ibm, "MAT4", joints)
    # Animation: joint 1 turns about Z by 0 -> 90 degrees (LINEAR, 0..1 s); joint 0 steps 1 along x at 0.5 s;
    # joint 2 scales 1 -> 2 by a cubic spline with zero tangents (0..1 s).
    times = b.floats([0, 1], "SCALAR", 2)
    s = math.sin(math.radians(45))
    rot = b.floats([0, 0, 0, 1, 0, 0, s, s], "VEC4", 2)
    step_times = b.floats([0, 0.5], "SCALAR", 2)
    step = b.floats([0, 0, 0, 1, 0, 0], "VEC3", 2)
    cubic = b.floats([0, 0, 0, 1, 1, 1, 0, 0, 0,  0, 0, 0, 2, 2, 2, 0, 0, 0], "VEC3", 6)
    b.doc["meshes"] = [{"name": "Strip", "primitives": [{
        "attributes": {"POSITION": pos, "NORMAL": nrm, "JOINTS_0": a_j0, "JOINTS_1": a_j1, "JOINTS_2": a_j2,
                       "WEIGHTS_0": a_w0, "WEIGHTS_1": a_w1, "WEIGHTS_2": a_w2},
        "indices": ind, "targets": [{"POSITION": morph}]}]}]
    nodes = [{"name": "Skinned", "mesh": 0, "skin": 0}]
    for k in range(joints):
        node = {"name": "J%d" % k, "translation": [0, 0 if k == 0 else 0.5, 0]}
        if k + 1 < joints: node["children"] = [k + 2]
        nodes.append(node)
    b.doc["nodes"] = nodes
    b.doc["skins"] = [{"joints": list(range(1, joints + 1)), "inverseBindMatrices": a_ibm, "skeleton": 1}]
    b.doc["animations"] = [{"name": "Wave", "samplers": [
        {"input": times, "output": rot, "interpolation": "LINEAR"},
        {"input": step_times, "output": step, "interpolation": "STEP"},
        {"input": times, "output": cubic, "interpolation": "CUBICSPLINE"}],
        "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}},
                     {"sampler": 1, "target": {"node": 1, "path": "translation"}},
                     {"sampler": 2, "target": {"node": 3, "path": "scale"}}]}]
    b.doc["scenes"] = [{"nodes": [0, 1]}]
    b.write_glb("skinned.glb")

primitives()
instanced()
skinned()
