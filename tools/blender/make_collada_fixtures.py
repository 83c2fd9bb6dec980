# Builds the COLLADA fixtures of tests/data/collada/blender with Blender's own
# exporter, and the same scenes as glTF binaries (.glb) with Blender's glTF
# exporter, so both importers are tested against files a real modelling tool
# writes (and against each other). Everything is made here from primitives; nothing from Blender's
# sample content is used.
#
#   blender --background --factory-startup --python tools/blender/make_collada_fixtures.py -- OUT_DIR
#
# Writes, into OUT_DIR (default tests/data/collada/blender):
#   cube_quads.dae      a 2 m cube of six quads, flat shaded (hard edges)
#   textured_plane.dae  a 2 m plane with UVs and an image texture (plane_texture.png)
#   yup_instances.dae   three linked copies of one column mesh, exported Y-up
#   rigged_figure.dae   a skinned three-bone figure with two actions ("Bend", "Twist")
#   rigged_figure_vertices.txt  the figure's evaluated vertices at rest and at three frames of "Bend"
#   centimetre_cube.dae a 2 m cube in a scene measured in centimetres
#   cube_quads.glb, textured_plane.glb, yup_instances.glb, rigged_figure.glb
#                       the same scenes through the glTF exporter (Y up, as
#                       glTF always is; the figure's actions as NLA tracks,
#                       one glTF animation each). The centimetre scene has
#                       no glTF twin: glTF has no unit to declare.
# Not part of scripts/test: run by hand when the fixtures are to be remade.
import math
import os
import sys

import bpy
import bmesh

argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
OUT = os.path.abspath(argv[0] if argv else os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data", "collada", "blender"))
os.makedirs(OUT, exist_ok=True)

# Frames of "Bend" whose evaluated vertices are written (scene at 24 frames a second).
FIGURE_FRAMES = [1, 8, 16]


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.context.scene.render.fps = 24


def export(name, **options):
    settings = dict(filepath=os.path.join(OUT, name), selected=False, include_children=True,
                    triangulate=False, use_texture_copies=False, export_global_forward_selection="Y",
                    export_global_up_selection="Z", apply_global_orientation=False)
    settings.update(options)
    bpy.ops.wm.collada_export(**settings)
    return settings["filepath"]


def export_glb(name, **options):
    settings = dict(filepath=os.path.join(OUT, name), export_format="GLB", export_yup=True, export_apply=True,
                    export_texcoords=True, export_normals=True, export_materials="EXPORT", export_colors=True,
                    export_cameras=False, export_lights=False, export_animations=False, export_skins=True)
    settings.update(options)
    bpy.ops.export_scene.gltf(**settings)
    return settings["filepath"]


def box_mesh(name, size_x, size_y, size_z, z0=0.0, cuts=0):
    mesh = bpy.data.meshes.new(name)
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=1.0)
    bmesh.ops.scale(bm, vec=(size_x, size_y, size_z), verts=bm.verts)
    bmesh.ops.translate(bm, vec=(0, 0, z0 + size_z / 2), verts=bm.verts)
    if cuts:
        edges = [e for e in bm.edges if abs(e.verts[0].co.z - e.verts[1].co.z) > 1e-6]
        bmesh.ops.subdivide_edges(bm, edges=edges, cuts=cuts, use_grid_fill=True)
    bm.to_mesh(mesh)
    bm.free()
    return mesh


def material(name, color=None, image=None):
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    bsdf = mat.node_tree.nodes["Principled BSDF"]
    if color:
        bsdf.inputs["Base Color"].default_value = color
    if image:
        tex = mat.node_tree.nodes.new("ShaderNodeTexImage")
        tex.image = image
        mat.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
    return mat


def link(obj):
    bpy.context.scene.collection.objects.link(obj)
    return obj


def cube_quads():
    reset()
    mesh = box_mesh("Cube", 2, 2, 2, z0=-1)
    mesh.materials.append(material("Orange", (0.9, 0.45, 0.1, 1)))
    link(bpy.data.objects.new("Cube", mesh))
    export("cube_quads.dae")
    export_glb("cube_quads.glb")


def checker_image():
    image = bpy.data.images.new("plane_texture", 8, 8)
    pixels = []
    for y in range(8):
        for x in range(8):
            on = (x + y) % 2 == 0
            pixels += [0.9, 0.2, 0.2, 1] if on else [0.95, 0.95, 0.95, 1]
    image.pixels = pixels
    image.filepath_raw = os.path.join(OUT, "plane_texture.png")
    image.file_format = "PNG"
    image.save()
    # Named relative to the document, as a modder ships a model with its textures.
    image.filepath_raw = "plane_texture.png"
    return image


def textured_plane():
    reset()
    bpy.ops.mesh.primitive_plane_add(size=2)
    plane = bpy.context.active_object
    plane.name = "Plane"
    image = checker_image()
    plane.data.materials.append(material("Checker", image=image))
    export("textured_plane.dae")
    # The glTF exporter embeds the image: it reads the pixels from the saved file.
    image.filepath_raw = os.path.join(OUT, "plane_texture.png")
    image.reload()
    export_glb("textured_plane.glb")


def yup_instances():
    reset()
    column = box_mesh("Column", 0.5, 0.5, 3)
    column.materials.append(material("Stone", (0.3, 0.5, 0.8, 1)))
    for i, x in enumerate((-3.0, 0.0, 3.0)):
        obj = link(bpy.data.objects.new("Column.%d" % i, column))
        obj.location = (x, 1.0, 0.0)
        obj.rotation_euler = (0.0, 0.0, math.radians(30 * i))
    export_glb("yup_instances.glb")
    path = export("yup_instances.dae", export_global_forward_selection="-Z", export_global_up_selection="Y",
                  apply_global_orientation=False)
    # Blender 3.4 writes the root matrices in the chosen axes (Y up) but
    # always declares Z_UP; the document is made to say what its data is.
    with open(path) as document:
        text = document.read()
    with open(path, "w") as document:
        document.write(text.replace("<up_axis>Z_UP</up_axis>", "<up_axis>Y_UP</up_axis>"))


def centimetre_cube():
    reset()
    scene = bpy.context.scene
    scene.unit_settings.system = "METRIC"
    scene.unit_settings.scale_length = 0.01
    scene.unit_settings.length_unit = "CENTIMETERS"
    mesh = box_mesh("Crate", 200, 200, 200)
    mesh.materials.append(material("Wood", (0.6, 0.4, 0.2, 1)))
    link(bpy.data.objects.new("Crate", mesh))
    export("centimetre_cube.dae")


def rigged_figure():
    reset()
    scene = bpy.context.scene
    arm_data = bpy.data.armatures.new("Rig")
    rig = link(bpy.data.objects.new("Rig", arm_data))
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode="EDIT")
    previous = None
    for i, name in enumerate(("Hip", "Spine", "Head")):
        bone = arm_data.edit_bones.new(name)
        bone.head = (0, 0, i * 1.0)
        bone.tail = (0, 0, (i + 1) * 1.0)
        if previous:
            bone.parent = previous
            bone.use_connect = True
        previous = bone
    bpy.ops.object.mode_set(mode="OBJECT")

    body = box_mesh("Body", 0.6, 0.4, 3, cuts=5)
    body.materials.append(material("Skin", (0.2, 0.7, 0.3, 1)))
    figure = link(bpy.data.objects.new("Body", body))
    figure.parent = rig
    for name in ("Hip", "Spine", "Head"):
        figure.vertex_groups.new(name=name)
    for v in body.vertices:
        z = v.co.z
        # Soft weights across each joint, so the test sees blended influences.
        hip = max(0.0, min(1.0, 1.5 - z))
        head = max(0.0, min(1.0, z - 1.5))
        spine = max(0.0, 1.0 - hip - head)
        for name, w in (("Hip", hip), ("Spine", spine), ("Head", head)):
            if w > 0:
                figure.vertex_groups[name].add([v.index], w, "REPLACE")
    modifier = figure.modifiers.new("Armature", "ARMATURE")
    modifier.object = rig

    rig.animation_data_create()
    actions = {}
    for action_name, axis, angles in (("Bend", 0, (0, 35, -20)), ("Twist", 2, (0, 60, 0))):
        action = bpy.data.actions.new(action_name)
        rig.animation_data.action = action
        for frame, angle in zip((1, 11, 21), angles):
            for bone_name in ("Spine", "Head"):
                pose_bone = rig.pose.bones[bone_name]
                pose_bone.rotation_mode = "XYZ"
                rotation = [0.0, 0.0, 0.0]
                rotation[axis] = math.radians(angle)
                pose_bone.rotation_euler = rotation
                pose_bone.keyframe_insert("rotation_euler", frame=frame)
        for curve in action.fcurves:
            for key in curve.keyframe_points:
                key.interpolation = "LINEAR"
        action.use_fake_user = True
        actions[action_name] = action
    scene.frame_start, scene.frame_end = 1, 21

    # The evaluated vertices: at rest, then at the frames of "Bend".
    rig.animation_data.action = actions["Bend"]
    lines = ["# rigged_figure.dae: evaluated vertices of Body (world space, metres, Z up)",
             "# fps %d; the exporter writes frame f at time f / fps" % scene.render.fps]

    def write_vertices(label, time):
        depsgraph = bpy.context.evaluated_depsgraph_get()
        evaluated = figure.evaluated_get(depsgraph)
        mesh = evaluated.to_mesh()
        lines.append("%s %.6f %d" % (label, time, len(mesh.vertices)))
        for v in mesh.vertices:
            co = evaluated.matrix_world @ v.co
            lines.append("%.6f %.6f %.6f" % (co.x, co.y, co.z))
        evaluated.to_mesh_clear()

    arm_data.pose_position = "REST"
    scene.frame_set(1)
    write_vertices("rest", 0.0)
    arm_data.pose_position = "POSE"
    for frame in FIGURE_FRAMES:
        scene.frame_set(frame)
        write_vertices("frame", frame / scene.render.fps)
    with open(os.path.join(OUT, "rigged_figure_vertices.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")

    # Exported at frame 1, whose pose of either action is the rest pose. The
    # exporter of Blender 3.4 writes only the assigned action of an armature,
    # so each action is exported on its own and the second file's animations
    # are merged into the first, with one <animation_clip> per action.
    scene.frame_set(1)
    parts = []
    for action_name in ("Bend", "Twist"):
        rig.animation_data.action = actions[action_name]
        scene.frame_set(1)
        part = "rigged_figure.dae" if action_name == "Bend" else "rigged_figure_twist.tmp.dae"
        export(part, include_armatures=True, deform_bones_only=True, include_all_actions=False,
               export_animation_type_selection="sample", sampling_rate=1, keep_keyframes=False)
        parts.append(os.path.join(OUT, part))
    merge_actions(parts[0], parts[1], ("Bend", "Twist"))
    os.remove(parts[1])

    # glTF: each action on an NLA track of its own becomes one animation of its name.
    rig.animation_data.action = None
    for action_name in ("Bend", "Twist"):
        track = rig.animation_data.nla_tracks.new()
        track.name = action_name
        track.strips.new(action_name, 1, actions[action_name])
    scene.frame_set(1)
    export_glb("rigged_figure.glb", export_apply=False, export_animations=True, export_nla_strips=True,
               export_force_sampling=True, export_frame_step=1, export_def_bones=True)


def merge_actions(main_path, second_path, clip_names):
    import xml.etree.ElementTree as ET
    ns = "http://www.collada.org/2005/11/COLLADASchema"
    ET.register_namespace("", ns)
    ET.register_namespace("xsi", "http://www.w3.org/2001/XMLSchema-instance")
    q = lambda tag: "{%s}%s" % (ns, tag)
    main = ET.parse(main_path)
    second = ET.parse(second_path)
    root = main.getroot()
    library = root.find(q("library_animations"))
    containers = [library.find(q("animation"))]
    extra = second.getroot().find(q("library_animations")).find(q("animation"))
    extra.set("id", extra.get("id") + "-" + clip_names[1])
    library.append(extra)
    containers.append(extra)
    clips = ET.Element(q("library_animation_clips"))
    for name, container in zip(clip_names, containers):
        times = [float(t) for t in container.find(".//" + q("float_array")).text.split()]
        clip = ET.SubElement(clips, q("animation_clip"), id=name, start="0", end="%g" % max(times))
        ET.SubElement(clip, q("instance_animation"), url="#" + container.get("id"))
    root.insert(list(root).index(library) + 1, clips)
    main.write(main_path, encoding="utf-8", xml_declaration=True)


if __name__ == "__main__":
    cube_quads()
    textured_plane()
    yup_instances()
    centimetre_cube()
    rigged_figure()
    print("fixtures written to", OUT)
