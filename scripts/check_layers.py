#!/usr/bin/env python3
"""Holds every #include of the tree to the layer order and to the libraries each target links.

Reads the manifest CMake writes (build/<flavour>/layers.txt: the layers lowest first, the
folders of a tier under one number; each target's folders, layer and project dependencies,
PUBLIC and PRIVATE; the include folders) and reports, naming the file, the line and the include:

  - an include of a header of a higher layer;
  - an include of a header of a target the including target does not link (directly, or
    through the PUBLIC dependencies of what it links);
  - a library header other targets see that includes a header of a library linked PRIVATE;
  - a library linked PUBLIC although none of the headers others see includes its headers;
  - an include, from outside a library's folder, of a header the library does not list as
    public (vr2_public_headers in its CMakeLists.txt). A library's own tests, the files of
    tests and benchmarks, the files of tests/<its folder>/ and bench/<its folder>/, may
    include its internal headers too: they test and time its parts.

Exit status 0 when the tree keeps the layers, 1 when it does not, 2 on a bad invocation.
"""

import argparse
import os
import re
import sys

SOURCE_EXTENSIONS = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp")
HEADER_EXTENSIONS = (".h", ".hpp", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Target:
    def __init__(self, name, roots, layer, kind, public, private):
        self.name = name
        self.roots = roots
        self.layer = layer
        self.kind = kind
        self.public = public
        self.private = private
        # The headers (or folders of headers) other folders may include; None when the
        # target keeps no internal side (programs, test helpers).
        self.public_headers = None


class Manifest:
    def __init__(self):
        self.layers = []
        self.targets = {}
        self.include_roots = []

    def layer_name(self, index):
        return self.layers[index] if index < len(self.layers) else "programs"


def read_manifest(path):
    manifest = Manifest()
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if fields[0] == "layer":
                # The folders of a tier share one number: they may include each other, and
                # the layer is named by all of them.
                index = int(fields[1])
                if index < len(manifest.layers):
                    manifest.layers[index] += "+" + fields[2]
                else:
                    manifest.layers.append(fields[2])
            elif fields[0] == "target":
                name, roots, layer, kind, public, private = fields[1:7]
                manifest.targets[name] = Target(name, roots.split(","), int(layer), kind,
                                                [d for d in public.split(",") if d],
                                                [d for d in private.split(",") if d])
            elif fields[0] == "public":
                manifest.targets[fields[1]].public_headers = [p for p in fields[2].split(",") if p]
            elif fields[0] == "include":
                manifest.include_roots.append(fields[1])
    return manifest


def owner_of(manifest, path):
    """The target whose root is the longest one holding `path` (relative, '/'-separated)."""
    best = None
    best_length = -1
    for target in manifest.targets.values():
        for root in target.roots:
            if (root == "." or path == root or path.startswith(root + "/")) and len(root) > best_length:
                best = target
                best_length = len(root)
    return best


def interface_of(manifest, name, memo):
    """`name` and everything its PUBLIC dependencies bring, recursively."""
    if name in memo:
        return memo[name]
    memo[name] = {name}
    result = {name}
    for dep in manifest.targets[name].public:
        if dep in manifest.targets:
            result |= interface_of(manifest, dep, memo)
    memo[name] = result
    return result


def is_internal(manifest, target, path):
    """Whether `path`, a file of the layer library `target`, is internal to it."""
    if target.layer >= len(manifest.layers) or target.kind == "program":
        return False
    for public in target.public_headers or []:
        if path == public or path.startswith(public.rstrip("/") + "/"):
            return False
    return True


def sees_internals(path, used):
    """Whether the file `path` may include internal headers of `used`: the library's own tests
    and benchmarks, which mirror its folder below tests/ and bench/, test and time its parts."""
    return any(path.startswith("%s/%s/" % (side, root)) for side in ("tests", "bench") for root in used.roots)


def collect_files(manifest, source):
    """Every source and header file under a target's root, as paths relative to `source`."""
    files = set()
    for target in manifest.targets.values():
        for root in target.roots:
            top = os.path.join(source, root)
            if os.path.isfile(top):
                files.add(root)
                continue
            for folder, dirs, names in os.walk(top):
                dirs[:] = [d for d in dirs if not d.startswith(".") and d != "build"]
                for name in names:
                    if name.endswith(SOURCE_EXTENSIONS):
                        files.add(os.path.relpath(os.path.join(folder, name), source).replace(os.sep, "/"))
    return sorted(files)


def resolve(manifest, source, including, quote, header):
    """The tree file an include names, relative to `source`, or None for a system header."""
    candidates = []
    if quote:
        candidates.append(os.path.dirname(including))
    candidates.extend(manifest.include_roots)
    for folder in candidates:
        path = os.path.normpath(os.path.join(folder, header)).replace(os.sep, "/")
        if not path.startswith("../") and os.path.isfile(os.path.join(source, path)):
            return path
    return None


def check(manifest, source):
    """Returns the list of findings, each a line of text."""
    files = collect_files(manifest, source)
    owners = {path: owner_of(manifest, path) for path in files}
    memo = {}
    findings = []

    # Every include between files of the tree, with its line.
    # The same few hundred headers are included from every folder: each name is resolved once
    # per folder it is included from (a quoted include looks beside its file first).
    edges = []
    resolved = {}
    for path in files:
        with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
            for number, text in enumerate(f, 1):
                match = INCLUDE.match(text)
                if not match:
                    continue
                quote = match.group(1) == '"'
                key = (os.path.dirname(path) if quote else None, match.group(2))
                if key not in resolved:
                    resolved[key] = resolve(manifest, source, path, quote, match.group(2))
                target = resolved[key]
                if target is not None and target in owners:
                    edges.append((path, number, match.group(2), target))

    for path, number, header, included in edges:
        user = owners[path]
        used = owners[included]
        if user is None or used is None or user is used:
            continue
        where = '%s:%d: #include "%s"' % (path, number, header)
        if used.layer > user.layer:
            findings.append("%s: %s (layer %s) includes %s of %s, a higher layer (%s)" % (
                where, user.name, manifest.layer_name(user.layer), included, used.name,
                manifest.layer_name(used.layer)))
            continue
        allowed = {user.name}
        for dep in user.public + user.private:
            allowed |= interface_of(manifest, dep, memo)
        if used.name not in allowed:
            findings.append("%s: %s includes %s of %s, which it does not link" % (
                where, user.name, included, used.name))
            continue
        if is_internal(manifest, used, included) and not sees_internals(path, used):
            findings.append("%s: %s includes %s, internal to %s (not among the public headers of "
                            "its CMakeLists.txt)" % (where, user.name, included, used.name))

    # Library headers others see: those another target includes or nobody includes yet,
    # and the headers of the same library they include in turn.
    included_by = {}
    for path, _, _, included in edges:
        included_by.setdefault(included, set()).add(owners[path].name if owners[path] else None)
    exposed = set()
    for path in files:
        owner = owners[path]
        if owner is None or owner.kind != "library" or not path.endswith(HEADER_EXTENSIONS):
            continue
        users = included_by.get(path, set())
        if not users or users - {owner.name}:
            exposed.add(path)
    includes_of = {}
    for path, _, _, included in edges:
        includes_of.setdefault(path, []).append(included)
    pending = list(exposed)
    while pending:
        path = pending.pop()
        for included in includes_of.get(path, []):
            if owners[included] is owners[path] and included not in exposed:
                exposed.add(included)
                pending.append(included)

    needed_public = {}
    for path, number, header, included in edges:
        user = owners[path]
        used = owners[included]
        if path not in exposed or used is None or user is used:
            continue
        needed_public.setdefault(user.name, set()).add(used.name)
        if used.name in user.private and used.name not in interface_of(manifest, user.name, memo):
            findings.append('%s:%d: #include "%s": %s, a header other targets include, exposes %s, '
                            'which %s links PRIVATE (make it PUBLIC)' % (
                                path, number, header, path, used.name, user.name))

    for target in manifest.targets.values():
        if target.kind != "library":
            continue
        for dep in target.public:
            if dep in manifest.targets and dep not in needed_public.get(target.name, set()):
                findings.append("%s links %s PUBLIC, but no header of %s that others see includes a "
                                "header of %s (make it PRIVATE)" % (target.name, dep, target.name, dep))
    return findings


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--manifest", required=True, help="layers.txt of a configured build folder")
    parser.add_argument("--source", required=True, help="the source tree")
    args = parser.parse_args(argv)
    try:
        manifest = read_manifest(args.manifest)
    except (OSError, ValueError) as e:
        print("check_layers: cannot read %s: %s" % (args.manifest, e), file=sys.stderr)
        return 2
    findings = check(manifest, args.source)
    for finding in findings:
        print(finding)
    if findings:
        print("check_layers: %d include(s) break the layers" % len(findings))
        return 1
    print("check_layers: %d targets keep the layers" % len(manifest.targets))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
