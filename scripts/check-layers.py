#!/usr/bin/env python3
"""Checks the layering of the tree: every #include "..." of a file must name
a file of its own area or of an area that its target depends on.

    python3 scripts/check-layers.py build/<preset>/layers.txt

CMake writes layers.txt when it configures (mistrel_layer_check in
cmake/Areas.cmake): every target of the tree with its kind (an area, made
by mistrel_area, or a program: tests, tools, benchmarks, fuzz targets),
its directory, its sources, the headers it declares, what it depends on or
links, and its include directories. CTest runs this script as the test
check_layers.

Which area a file belongs to, first rule that applies:
  1. an area lists it (SOURCES, or HEADERS for a header kept elsewhere);
  2. it is the header beside a source an area lists (X.h beside X.cpp);
  3. the area with sources whose directory holds it most closely.
A file that no rule gives an area (tests/, tools/, bench/, fuzz/) belongs
to the programs that include it.

What is checked:
  - a file of area A includes only files of A and of the areas A depends
    on, directly or through others;
  - a program's sources, and the files outside every area that they
    include, include only files of the areas the program links, directly
    or through them;
  - no file of an area includes a file outside every area;
  - an area is named after its directory: mistrel_ and the directory's
    parts in lower case joined by '_' (System/Time: mistrel_system_time),
    a second area of a directory with a word added (mistrel_shared_bytes).

Each finding names the file and line, the include, and the dependency
that is missing, and the script exits with 1; with none it prints one line
and exits with 0.
"""

import os
import re
import sys
from collections import defaultdict

SOURCE_EXTENSIONS = (".cpp", ".cc", ".c")
HEADER_EXTENSIONS = (".h", ".hpp", ".hh", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CAMEL_BOUNDARY = re.compile(r"(?<=[a-z0-9])(?=[A-Z])")


class Target:
    def __init__(self, name, kind, directory):
        self.name = name
        self.kind = kind
        self.directory = directory
        self.sources = []
        self.headers = []
        self.links = []
        self.includes = []


def read_manifest(path):
    root = None
    targets = {}
    current = None
    with open(path, encoding="utf-8") as manifest:
        for line in manifest:
            fields = line.rstrip("\n").split("\t")
            key = fields[0]
            if key == "root":
                root = os.path.normpath(fields[1])
            elif key == "target":
                current = Target(fields[1], fields[2], os.path.normpath(fields[3]))
                targets[current.name] = current
            elif key == "source":
                current.sources.append(os.path.normpath(fields[1]))
            elif key == "header":
                current.headers.append(os.path.normpath(fields[1]))
            elif key == "link":
                current.links.append(fields[1])
            elif key == "include":
                if not fields[1].startswith("$<"):
                    current.includes.append(os.path.normpath(fields[1]))
    if root is None:
        sys.exit(f"check-layers: {path} names no root")
    return root, targets


def tree_files(root):
    """Every C and C++ file of the tree, build trees left out."""
    files = []
    for directory, subdirectories, names in os.walk(root):
        subdirectories[:] = [
            d for d in subdirectories
            if not d.startswith(".") and not os.path.exists(os.path.join(directory, d, "CMakeCache.txt"))
            and not (directory == root and d == "build")
        ]
        for name in names:
            if name.endswith(SOURCE_EXTENSIONS + HEADER_EXTENSIONS):
                files.append(os.path.join(directory, name))
    return files


class Layers:
    def __init__(self, root, targets):
        self.root = root
        self.targets = targets
        self.areas = {name: t for name, t in targets.items() if t.kind == "area"}
        self.findings = []
        self.owner = {}
        self.directory_owner = {}
        self.closures = {}
        self.include_cache = {}
        self.assign_owners()

    def rel(self, path):
        return os.path.relpath(path, self.root)

    def find(self, message):
        self.findings.append(message)

    def assign_owners(self):
        for area in self.areas.values():
            for path in area.sources + area.headers:
                other = self.owner.get(path)
                if other is not None and other != area.name:
                    self.find(f"{self.rel(path)}: listed by both {other} and {area.name}")
                self.owner[path] = area.name
        for area in self.areas.values():
            for source in area.sources:
                stem, extension = os.path.splitext(source)
                if extension not in SOURCE_EXTENSIONS:
                    continue
                for header_extension in HEADER_EXTENSIONS:
                    header = stem + header_extension
                    if os.path.exists(header):
                        self.owner.setdefault(header, area.name)
            if area.sources:
                other = self.directory_owner.get(area.directory)
                if other is not None:
                    self.find(f"{self.rel(area.directory)}: two areas with sources, {other} and {area.name}")
                self.directory_owner[area.directory] = area.name

    def owner_of(self, path):
        owner = self.owner.get(path)
        if owner is not None:
            return owner
        directory = os.path.dirname(path)
        while True:
            owner = self.directory_owner.get(directory)
            if owner is not None:
                return owner
            if directory == self.root or os.path.dirname(directory) == directory:
                return None
            directory = os.path.dirname(directory)

    def closure(self, name):
        """The areas that a target depends on or links, directly or through others."""
        if name in self.closures:
            return self.closures[name]
        reached = set()
        pending = [link for link in self.targets[name].links if link in self.areas]
        while pending:
            area = pending.pop()
            if area in reached:
                continue
            reached.add(area)
            pending.extend(link for link in self.areas[area].links if link in self.areas)
        self.closures[name] = reached
        return reached

    def includes(self, path):
        """(line number, included text) of every quoted include of the file."""
        if path not in self.include_cache:
            found = []
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if match:
                        found.append((number, match.group(1)))
            self.include_cache[path] = found
        return self.include_cache[path]

    def resolve(self, path, text, target):
        """The file an include names, searched as the compiler does: beside
        the including file, then in the target's include directories; None
        for a file outside the tree."""
        for directory in [os.path.dirname(path)] + target.includes + [self.root]:
            candidate = os.path.normpath(os.path.join(directory, text))
            if os.path.isfile(candidate):
                return candidate
        return None

    def cmake_lists(self, name):
        return os.path.join(self.rel(self.targets[name].directory), "CMakeLists.txt")

    def other_home(self, path, allowed, area):
        """How the file could go to an area that is allowed: a header-only
        area of its directory, when there is one."""
        directory = os.path.dirname(path)
        for name in sorted(allowed):
            home = self.areas[name]
            if home.directory == directory and not home.sources:
                return f"list the file under HEADERS of {name} in {self.cmake_lists(name)}"
        return f"give the file to an area that {area} depends on"

    def check_names(self):
        for area in self.areas.values():
            parts = self.rel(area.directory).split(os.sep)
            expected = "mistrel_" + "_".join(CAMEL_BOUNDARY.sub("_", part).lower() for part in parts)
            if area.name != expected and not area.name.startswith(expected + "_"):
                self.find(f"{self.cmake_lists(area.name)}: area {area.name} is not named after its directory "
                          f"{self.rel(area.directory)}: {expected}")

    def check_area_files(self, files):
        """Every include of every file of an area; returns the includes checked."""
        checked = 0
        for path in files:
            area = self.owner_of(path)
            if area is None:
                continue
            allowed = self.closure(area) | {area}
            for line, text in self.includes(path):
                included = self.resolve(path, text, self.areas[area])
                if included is None:
                    continue
                checked += 1
                included_area = self.owner_of(included)
                where = f'{self.rel(path)}:{line}: #include "{text}"'
                if included_area is None:
                    self.find(f"{where}: {self.rel(included)} belongs to no area, and {area} may include only "
                              "the files of areas")
                elif included_area not in allowed:
                    self.find(f"{where}: {area} does not depend on {included_area}, the area of "
                              f"{self.rel(included)} (add {included_area} to the DEPENDS of {area} in "
                              f"{self.cmake_lists(area)}, or {self.other_home(included, allowed, area)})")
        return checked

    def check_programs(self):
        """Every include reached from a program's sources through files
        outside every area; returns the includes checked."""
        checked = 0
        missing = defaultdict(list)  # (where, area, file) -> programs
        programs = sorted((t for t in self.targets.values() if t.kind == "program"), key=lambda t: t.name)
        for program in programs:
            allowed = self.closure(program.name)
            pending = [s for s in program.sources if os.path.isfile(s) and self.owner_of(s) is None]
            seen = set(pending)
            while pending:
                path = pending.pop()
                for line, text in self.includes(path):
                    included = self.resolve(path, text, program)
                    if included is None:
                        continue
                    checked += 1
                    included_area = self.owner_of(included)
                    if included_area is None:
                        if included not in seen:
                            seen.add(included)
                            pending.append(included)
                    elif included_area not in allowed:
                        where = f'{self.rel(path)}:{line}: #include "{text}"'
                        missing[(where, included_area, self.rel(included))].append(program.name)
        for (where, area, included), names in sorted(missing.items()):
            one = len(names) == 1
            self.find(f"{where}: {', '.join(names)} link{'s' if one else ''} nothing that brings {area}, "
                      f"the area of {included} (add {area} to what {'it links' if one else 'they link'})")
        return checked


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check-layers.py LAYERS_TXT")
    root, targets = read_manifest(sys.argv[1])
    layers = Layers(root, targets)
    layers.check_names()
    files = tree_files(root)
    checked = layers.check_area_files(files) + layers.check_programs()
    if layers.findings:
        for finding in layers.findings:
            print(f"check-layers: {finding}")
        print(f"check-layers: {len(layers.findings)} finding(s)")
        return 1
    programs = sum(1 for t in targets.values() if t.kind == "program")
    print(f"check-layers: {checked} includes of {len(files)} files, {len(layers.areas)} areas and "
          f"{programs} programs: each within its target's dependencies")
    return 0


if __name__ == "__main__":
    sys.exit(main())
