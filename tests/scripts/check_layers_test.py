#!/usr/bin/env python3
"""Tests of the layer check: it passes on the tree and names each planted fault.

Each case works on a copy of the tree's checked files in a temporary folder, with one
include (or one dependency of the manifest) changed.
"""

import argparse
import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import check_layers  # noqa: E402

ARGS = None


class LayerCheckTest(unittest.TestCase):
    # The copy is made once for all cases; each case's planted lines are taken out again
    # before the next (the original text of every file a case changed is kept).
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="vr2-layers-")
        manifest = check_layers.read_manifest(ARGS.manifest)
        for path in check_layers.collect_files(manifest, ARGS.source):
            os.makedirs(os.path.join(cls.work, os.path.dirname(path)), exist_ok=True)
            shutil.copy(os.path.join(ARGS.source, path), os.path.join(cls.work, path))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def setUp(self):
        self.manifest = check_layers.read_manifest(ARGS.manifest)
        self.originals = {}

    def tearDown(self):
        for path, text in self.originals.items():
            with open(os.path.join(self.work, path), "wb") as f:
                f.write(text)
        self.originals = {}

    def first_file(self, target, headers):
        """A file of `target` in the copy: a header or a source."""
        files = check_layers.collect_files(self.manifest, self.work)
        wanted = check_layers.HEADER_EXTENSIONS if headers else (".c", ".cpp")
        for path in files:
            if path.endswith(wanted) and check_layers.owner_of(self.manifest, path).name == target:
                return path
        self.skipTest("no %s file of %s in the tree" % ("header" if headers else "source", target))

    def header_of(self, target):
        # The source root is an include root, so a path in the tree is its include name.
        return self.first_file(target, headers=True)

    def internal_header_of(self, target):
        """A header of `target` that it does not list as public."""
        owner = self.manifest.targets[target]
        for path in check_layers.collect_files(self.manifest, self.work):
            if (path.endswith(check_layers.HEADER_EXTENSIONS) and check_layers.owner_of(self.manifest, path) is owner
                    and check_layers.is_internal(self.manifest, owner, path)):
                return path
        self.skipTest("no internal header of %s in the tree" % target)

    def plant(self, path, include):
        if path not in self.originals:
            with open(os.path.join(self.work, path), "rb") as f:
                self.originals[path] = f.read()
        with open(os.path.join(self.work, path), "a", encoding="utf-8") as f:
            f.write('\n#include "%s"\n' % include)

    def findings(self):
        return check_layers.check(self.manifest, self.work)

    def assert_one_finding(self, *words):
        findings = self.findings()
        self.assertEqual(len(findings), 1, findings)
        for word in words:
            self.assertIn(word, findings[0])

    def run_command(self):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = check_layers.main(["--manifest", ARGS.manifest, "--source", self.work])
        return status, out.getvalue()

    def test_the_tree_keeps_the_layers(self):
        self.assertEqual(self.findings(), [])
        self.assertEqual(self.run_command()[0], 0)

    def test_the_command_fails_naming_the_file_and_the_include(self):
        user = self.first_file("core", headers=True)
        header = self.header_of("lua")
        self.plant(user, header)
        status, out = self.run_command()
        self.assertEqual(status, 1)
        self.assertIn('%s:' % user, out)
        self.assertIn('#include "%s"' % header, out)

    def test_each_planted_include_is_named(self):
        # (including target, from a header?, target of the included header, what is said)
        cases = [
            ("core", False, "lua", "higher layer"),
            ("base", True, "core", "higher layer"),
            # The commands' folder stands at its tier's layer, above the ships.
            ("game_ships", False, "game_squadrons", "higher layer"),
            # Same layer, but the interpreter does not link the Lua states above it.
            ("lua_interp", False, "lua", "does not link"),
            ("test_core", False, "lua", "does not link"),
            # The locale directory links the Lua states PRIVATE; its headers are seen by tests.
            ("lua_localedir", True, "lua", "PRIVATE"),
        ]
        for user_target, from_header, used_target, words in cases:
            with self.subTest(user=user_target, used=used_target):
                self.tearDown()
                self.setUp()
                user = self.first_file(user_target, headers=from_header)
                header = self.header_of(used_target)
                self.plant(user, header)
                self.assert_one_finding(user, header, words)

    def test_an_internal_header_is_refused_outside_its_folder(self):
        # (including target, from a header?, library whose internal header it includes)
        cases = [
            ("game_squadrons", False, "game_world"),
            # Outside the tier of squadrons and commands, though it links them.
            ("game_weapons", True, "game_squadrons"),
            # Another folder's tests and a program see the public side only.
            ("test_game_squadrons", False, "game_world"),
            ("simrun", False, "game_session"),
            # A fuzz target is a program too, in every flavour.
            ("fuzz_archive_open", False, "core"),
        ]
        for user_target, from_header, used_target in cases:
            with self.subTest(user=user_target, used=used_target):
                self.tearDown()
                self.setUp()
                user = self.first_file(user_target, headers=from_header)
                header = self.internal_header_of(used_target)
                self.plant(user, header)
                self.assert_one_finding(user, header, "internal to %s" % used_target)

    def test_a_folders_own_tests_and_benchmarks_see_its_internal_headers(self):
        for user_target, used_target in [("test_game_world", "game_world"), ("bench_game_world", "game_world")]:
            with self.subTest(user=user_target):
                self.tearDown()
                self.setUp()
                self.plant(self.first_file(user_target, headers=False), self.internal_header_of(used_target))
                self.assertEqual(self.findings(), [])

    def test_a_public_header_is_one_the_library_lists(self):
        world = self.manifest.targets["game_world"]
        universe = "game/world/universe.h"
        self.assertFalse(check_layers.is_internal(self.manifest, world, universe))
        world.public_headers.remove(universe)
        findings = self.findings()
        self.assertTrue(findings)
        self.assertTrue(all("%s, internal to game_world" % universe in f for f in findings), findings)

    def test_the_folders_of_a_tier_include_each_other(self):
        files = check_layers.collect_files(self.manifest, self.work)
        def first_in(folder, extensions):
            return next(p for p in files if p.startswith(folder + "/") and p.endswith(extensions))
        squadrons_header = first_in("game/squadrons", check_layers.HEADER_EXTENSIONS)
        commands_header = first_in("game/commands", check_layers.HEADER_EXTENSIONS)
        self.plant(first_in("game/squadrons", (".cpp",)), commands_header)
        self.plant(squadrons_header, commands_header)
        self.plant(first_in("game/commands", (".cpp",)), squadrons_header)
        self.plant(commands_header, squadrons_header)
        self.assertEqual(self.findings(), [])

    def test_a_public_dependency_no_header_needs_is_named(self):
        owner = self.manifest.targets["lua_interp"]
        owner.public.append("core")
        owner.private.remove("core")
        self.assert_one_finding("lua_interp links core PUBLIC", "make it PRIVATE")

    def test_a_manifest_round_trips_from_the_build(self):
        self.assertEqual(self.manifest.layers[0], "base")
        self.assertLess(self.manifest.layers.index("core"), self.manifest.layers.index("lua"))
        self.assertLess(self.manifest.layers.index("lua"), self.manifest.layers.index("platform"))
        # A tier is one layer named by its folders.
        tier = self.manifest.layers.index("game/squadrons+game/commands")
        self.assertLess(self.manifest.layers.index("game/ships"), tier)
        self.assertLess(tier, self.manifest.layers.index("game/weapons"))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
