# Renders a glTF file with Blender, headless, as a third party sees an export
# of pofinfo: Blender's own glTF importer reads it, Cycles draws it on the CPU.
#
#   blender -b --factory-startup --python scripts/render-gltf.py -- MODEL.glb OUT.png [WIDTH HEIGHT SAMPLES]
#
# The camera looks at the model from the front, its right side and above, as
# the three-quarter panel of pofinfo's preview does, so the two pictures can
# be compared: Blender turns glTF's y-up axes into its own z-up ones, and the
# model's front (glTF +z) faces Blender's -y. Needs Debian's blender and
# python3-numpy. Not part of the test suite: Blender is a large package that
# CI does not install. The README's picture docs/images/ship-gltf-render.png
# was made with this script from the bundled example (defaults: 960 x 600,
# 128 samples, about 10 s on two cores):
#   (cd examples && ../build/keelforge ship.cob)
#   build/pofinfo --gltf /tmp/ship.glb examples/test.pof
#   blender -b --factory-startup --python scripts/render-gltf.py -- /tmp/ship.glb docs/images/ship-gltf-render.png
import json
import struct
import sys

import bpy
import numpy
from mathutils import Vector

# Debian 12's Blender 3.4 imports glTF with numpy's old alias numpy.bool,
# which Debian's numpy 1.24 no longer has (needs package python3-numpy).
if "bool" not in numpy.__dict__:
    numpy.bool = bool

args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
if len(args) not in (2, 5):
    sys.exit("usage: blender -b --factory-startup --python render-gltf.py -- MODEL.glb OUT.png [WIDTH HEIGHT SAMPLES]")
model, out = args[0], args[1]
width, height, samples = (int(a) for a in args[2:5]) if len(args) == 5 else (960, 600, 128)


def default_scene_nodes(path):
    """The names of the nodes of the file's default scene and below them."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] == b"glTF":  # binary: the JSON chunk follows the 12-byte head
        length = struct.unpack_from("<I", data, 12)[0]
        data = data[20:20 + length]
    gltf = json.loads(data)
    nodes = gltf.get("nodes", [])
    todo = list(gltf["scenes"][gltf.get("scene", 0)]["nodes"]) if gltf.get("scenes") else []
    names = set()
    while todo:
        node = nodes[todo.pop()]
        names.add(node.get("name", ""))
        todo.extend(node.get("children", []))
    return names


# An empty scene, then the model. Blender's importer makes objects of the
# nodes of every scene in the file; only the default scene's are kept: detail
# level 0 and what hangs from it.
bpy.ops.object.select_all(action="SELECT")
bpy.ops.object.delete()
bpy.ops.import_scene.gltf(filepath=model)
scene = bpy.context.scene
keep = default_scene_nodes(model)
for o in list(scene.objects):
    if o.name not in keep:
        bpy.data.objects.remove(o, do_unlink=True)
meshes = [o for o in scene.objects if o.type == "MESH"]
if not meshes:
    sys.exit("render-gltf: the file has no meshes in its default scene")

# The box around every corner in world space.
corners = [o.matrix_world @ Vector(c) for o in meshes for c in o.bound_box]
low = Vector((min(c.x for c in corners), min(c.y for c in corners), min(c.z for c in corners)))
high = Vector((max(c.x for c in corners), max(c.y for c in corners), max(c.z for c in corners)))
centre = (low + high) / 2
radius = max((c - centre).length for c in corners)

# Camera: in front (-y), to the model's right (-x) and above (+z), aimed at
# the centre.
target = bpy.data.objects.new("target", None)
target.location = centre
scene.collection.objects.link(target)
camera = bpy.data.objects.new("camera", bpy.data.cameras.new("camera"))
camera.data.lens = 50
direction = Vector((-1.0, -1.1, 0.75)).normalized()
camera.location = centre + direction * radius * 2.8
track = camera.constraints.new("TRACK_TO")
track.target = target
track.track_axis = "TRACK_NEGATIVE_Z"
track.up_axis = "UP_Y"
scene.collection.objects.link(camera)
scene.camera = camera

# A sun from above, the left and the front; a soft grey sky for the shadows.
sun = bpy.data.objects.new("sun", bpy.data.lights.new("sun", "SUN"))
sun.data.energy = 3.5
sun.rotation_euler = (0.75, -0.35, -0.6)
scene.collection.objects.link(sun)
world = bpy.data.worlds.new("world")
world.use_nodes = True
background = world.node_tree.nodes["Background"]
background.inputs["Color"].default_value = (0.32, 0.35, 0.42, 1.0)
background.inputs["Strength"].default_value = 0.8
scene.world = world

scene.render.engine = "CYCLES"
scene.cycles.device = "CPU"
scene.cycles.samples = samples
scene.cycles.use_denoising = False  # Debian's Blender has no denoiser
scene.render.resolution_x = width
scene.render.resolution_y = height
scene.render.resolution_percentage = 100
scene.render.image_settings.file_format = "PNG"
scene.render.image_settings.color_mode = "RGB"
scene.render.image_settings.compression = 100
scene.view_settings.view_transform = "Standard"
scene.render.filepath = out
bpy.ops.render.render(write_still=True)
print("render-gltf: wrote %s (%d x %d, %d samples)" % (out, width, height, samples))
