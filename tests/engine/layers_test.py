#!/usr/bin/env python3
"""Cases for layers.py: small engine trees, each with one fault the check must name."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import layers  # noqa: E402

CLEAN = {
    "base/Log.h": "#pragma once\n#include <string>\n",
    "platform/FileUtils.cpp": '#include "engine/base/Log.h"\n',
    "scene/Node.cpp": '#include "engine/platform/FileUtils.h"\n',
    "backends/sdl/SdlImageDecoder.cpp": '#include <SDL.h>\n#include "engine/media/ImageDecoder.h"\n',
    "media/ImageDecoder.h": "#pragma once\n",
}


def faults_with(extra):
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in {**CLEAN, **extra}.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding="utf-8")
        return layers.check(root)


class LayersTest(unittest.TestCase):
    def test_a_clean_tree_passes(self):
        self.assertEqual(faults_with({}), [])

    def test_each_fault_is_named(self):
        cases = [
            ("a lower layer reaching up", {"media/Texture.cpp": '#include "engine/scene/Node.h"\n'},
             "layer platform may not use layer scene"),
            ("SDL outside the backends", {"render/Renderer.cpp": "#include <SDL_image.h>\n"},
             "only the backends see SDL"),
            ("a backend header outside the backends",
             {"scene/Label.cpp": '#include "engine/backends/sdl/SdlBackends.h"\n'},
             "only the runner registers backends"),
            ("the JNI helper reaching into the platform",
             {"platform/JniHelper.cpp": '#include "engine/platform/FileUtils.h"\n'},
             "layer jni may not use layer platform"),
            ("a folder outside every layer", {"physics/World.cpp": "\n"}, "in no layer"),
            ("a service reaching the runtime that owns it",
             {"scene/Node.cpp": '#include "engine/runtime/Runtime.h"\n'},
             "layer scene may not use layer runtime"),
        ]
        for name, extra, message in cases:
            with self.subTest(name):
                found = faults_with(extra)
                self.assertEqual(len(found), 1, found)
                self.assertIn(message, found[0])

    def test_two_folders_including_each_other_are_named_once(self):
        found = faults_with({
            "platform/Store.cpp": '#include "engine/media/Image.h"\n',
            "media/Image.cpp": '#include "engine/platform/Store.h"\n',
            "backends/sdl/Window.cpp": '#include "engine/scene/Node.h"\n',
        })
        pairs = [fault for fault in found if "include each other" in fault]
        self.assertEqual(len(pairs), 1, found)
        self.assertIn("folders media and platform", pairs[0])
        self.assertTrue(any("layer sdl may not use layer scene" in fault for fault in found))

    def test_folders_of_one_layer_may_not_include_each_other_either(self):
        # Actions and events act on nodes through their own interfaces; nodes use them.
        for folder, header in [("actions", "Action"), ("events", "EventListener")]:
            with self.subTest(folder):
                found = faults_with({
                    f"{folder}/{header}.cpp": '#include "engine/scene/Node.h"\n',
                    "scene/Node.h": f'#include "engine/{folder}/{header}.h"\n',
                })
                self.assertEqual(len(found), 1, found)
                self.assertIn(f"folders {folder} and scene include each other", found[0])


if __name__ == "__main__":
    unittest.main()
