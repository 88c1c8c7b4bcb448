"""The installed tree as its users meet it. `cmake --install` of the build
goes into a temporary prefix, which is then moved elsewhere: every path the
tree holds must be relative to it. The tree holds the headers, clientlib
with its version and soname links, the tools, the outside cryptographic
library and the package files, and nothing else; its programs and
libraries need nothing of the build tree, and the key store tool finds the
outside cryptographic library beside it. The C program of the library's
tests, built against the moved tree once with pkg-config and once with
find_package(Calder) in a project of its own, connects to the test server,
creates a table, inserts with parameters, selects, fetches and disconnects.

    installation_test.py --build DIR --source DIR --cmake CMAKE
        --generator NAME --make-program PATH --c-compiler CC --cxx-compiler CXX
        --link-options=OPTIONS --bindir D --libdir D --includedir D
        --version X.Y.Z [unittest arguments]

--link-options (a CMake list) are the sanitizers' runtime of an
instrumented build (empty otherwise): the programs then link with the C++
driver, as the library's own C program does.
"""

import argparse
import contextlib
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

ARGS = None
TIMEOUT = 120
USER = "outside-user"
PASSWORD = "Pässwort;2"


def run(command, *, env=None):
    """Standard output of `command`; a failure shows its output."""
    result = subprocess.run(command, capture_output=True, text=True, env=env, timeout=TIMEOUT)
    if result.returncode != 0:
        raise AssertionError(f"{shlex.join(command)} exited with {result.returncode}:\n"
                             f"{result.stdout}{result.stderr}")
    return result.stdout


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


class InstalledTree(unittest.TestCase):
    maxDiff = None

    # The build installed into TEMPORARY/staged and moved to
    # TEMPORARY/moved/prefix; the test server started.
    @classmethod
    def setUpClass(cls):
        cls.stack = contextlib.ExitStack()
        try:
            cls.temporary = os.path.realpath(
                cls.stack.enter_context(tempfile.TemporaryDirectory(prefix="install-")))
            cls.staged = os.path.join(cls.temporary, "staged")
            cls.prefix = os.path.join(cls.temporary, "moved", "prefix")
            run([ARGS.cmake, "--install", ARGS.build, "--prefix", cls.staged])
            os.makedirs(os.path.dirname(cls.prefix))
            os.rename(cls.staged, cls.prefix)
            cls.libdir = os.path.join(cls.prefix, ARGS.libdir)
            cls.home = os.path.join(cls.temporary, "home")
            os.mkdir(cls.home)
            cls.server = cls.start_server()
        except BaseException:
            cls.stack.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.stack.close()

    # The test server (a system of one member) with the program's user;
    # "127.0.0.1:PORT".
    @classmethod
    def start_server(cls):
        sys.path.insert(0, os.path.join(ARGS.source, "testserver"))
        from calder_testserver.cesu8_reference import cesu8
        from calder_testserver.testing.processes import started
        from calder_testserver.user_store import UserStore

        users_file = os.path.join(cls.temporary, "users.sqlite")
        users = UserStore.open(users_file)
        users.add_user(USER, "SCRAMSHA256", cesu8(PASSWORD), None, None)
        users.close()
        server = cls.stack.enter_context(started(
            "system", "--user-db", users_file, "--member", "a,master",
            tmp_path=pathlib.Path(cls.temporary, "server"), lifetime=300,
            port_switch="--ports-file", read_port=json.loads))
        return f"127.0.0.1:{server.port['a']}"

    # The environment of a program run, with `more` set and no library path
    # but what `more` gives.
    def environment(self, **more):
        environment = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
        environment["HOME"] = self.home
        environment.update(more)
        return environment

    def test_holds_the_deliverables_alone_with_relative_paths_and_no_run_paths(self):
        bindir, libdir, includedir = ARGS.bindir, ARGS.libdir, ARGS.includedir
        major = ARGS.version.split(".")[0]
        expected = {f"{bindir}/{p}": "file" for p in (
            "kelp", "wyduserstore", "wydkeystore",
            "wydclientreg", "wydinst", "wydsetup", "wyduninst")}
        expected.update({
            f"{bindir}/libvaultcore.so": "-> " + os.path.relpath(f"{libdir}/libvaultcore.so",
                                                                 bindir),
            f"{includedir}/calder/clientlib.h": "file",
            f"{includedir}/calder/mdxerrorlookup/error_lookup_interface.h": "file",
            f"{libdir}/libclientlib.so": f"-> libclientlib.so.{major}",
            f"{libdir}/libclientlib.so.{major}": f"-> libclientlib.so.{ARGS.version}",
            f"{libdir}/libclientlib.so.{ARGS.version}": "file",
            f"{libdir}/libvaultcore.so": "file",
            f"{libdir}/mdxerrorlookup.so": "file",
            f"{libdir}/cmake/Calder/CalderConfig.cmake": "file",
            f"{libdir}/cmake/Calder/CalderConfigVersion.cmake": "file",
            f"{libdir}/cmake/Calder/CalderTargets.cmake": "file",
            f"{libdir}/cmake/Calder/CalderTargets-CONFIGURATION.cmake": "file",
            f"{libdir}/pkgconfig/calder-clientlib.pc": "file",
        })
        found = {}
        files = []
        for folder, _, names in os.walk(self.prefix):
            for name in names:
                path = os.path.join(folder, name)
                relative = re.sub(r"CalderTargets-[a-z]+\.cmake$",
                                  "CalderTargets-CONFIGURATION.cmake",
                                  os.path.relpath(path, self.prefix))
                if os.path.islink(path):
                    found[relative] = "-> " + os.readlink(path)
                else:
                    found[relative] = "file"
                    files.append(path)
        self.assertEqual(found, expected)

        # No file names the build, the sources or where the tree was put;
        # every program and library finds what it needs by the loader's
        # rules, none of it in the build.
        forbidden = [os.path.realpath(p).encode() for p in (self.staged, ARGS.build, ARGS.source)]
        for path in files:
            relative = os.path.relpath(path, self.prefix)
            if not is_elf(path):
                with open(path, "rb") as f:
                    content = f.read()
                for name in forbidden:
                    self.assertNotIn(name, content, relative)
                continue
            dynamic = run(["readelf", "-d", path])
            self.assertNotRegex(dynamic, r"\((RPATH|RUNPATH)\)", relative)
            for line in run(["ldd", path]).splitlines():
                self.assertNotIn("not found", line, relative)
                for name in forbidden:
                    self.assertNotIn(name.decode(), line, relative)

    def test_the_installed_headers_name_installed_files_alone(self):
        # A header's reader has the installed tree, not the sources: every
        # file or folder a header names (a relative path, or a name with a
        # source or document suffix; not a quoted text, an #include <...>,
        # or a path from the root or from $HOME) is one the tree holds.
        installed = set()
        for folder, folders, names in os.walk(self.prefix):
            for name in folders + names:
                installed.add(os.path.relpath(os.path.join(folder, name), self.prefix))
        named = re.compile(r"(?<![\w$/.{<-])(?:[A-Za-z_][\w.-]*/(?:[\w.-]+/?)*"
                           r"|[\w-]+\.(?:h|hpp|c|cc|cpp|md|txt|py|cmake|json))(?![\w/])")
        headers = [p for p in installed if p.startswith(ARGS.includedir + "/") and p.endswith(".h")]
        self.assertTrue(headers, "no header installed")
        for header in sorted(headers):
            with open(os.path.join(self.prefix, header), encoding="utf-8") as f:
                text = f.read()
            text = re.sub(r'#\s*include\s*<[^>]*>|"[^"\n]*"', "", text)
            for name in sorted({m.group(0).rstrip("/") for m in named.finditer(text)}):
                with self.subTest(header=header, name=name):
                    self.assertTrue(any(p == name or p.endswith("/" + name) for p in installed),
                                    f"{header} names {name}, which is not installed")

    def test_the_installed_key_store_tool_loads_the_cryptographic_library(self):
        keys = os.path.join(self.temporary, "keys")
        os.mkdir(keys)

        def openssl(*args, data=None):
            return subprocess.run(["openssl", *args], input=data, capture_output=True,
                                  check=True, timeout=TIMEOUT).stdout

        traditional = openssl("genpkey", "-algorithm", "RSA", "-pkeyopt",
                              "rsa_keygen_bits:2048", "-outform", "DER")
        private = openssl("pkcs8", "-topk8", "-nocrypt", "-inform", "DER", "-outform", "DER",
                          data=traditional)
        public = openssl("pkey", "-inform", "DER", "-pubout", "-outform", "DER", data=private)
        key_id = "5c0f2d4e-7a1b-4c3d-9e8f-0a1b2c3d4e5f"
        text = (f"ID={key_id},Name=payroll,Type=KeyPair,Algorithm=RSA-OAEP-2048,"
                f"PrivateValue={private.hex()},PublicValue={public.hex()}")
        out = run([os.path.join(self.prefix, ARGS.bindir, "wydkeystore"), "-p", "Abcdefg1x",
                   "--filename", os.path.join(self.home, "keys.dat"), "add", text],
                  env=self.environment(KRYFORDIR=keys))
        self.assertEqual(out, f"Added key 'payroll' with ID '{key_id}'.\n")

    # `objects` linked into `output` with `flags` as an outside C program
    # links (with the sanitizers' runtime by the C++ driver).
    def link(self, objects, flags, output):
        if ARGS.link_options:
            run([ARGS.cxx_compiler, *objects, "-o", output, *flags, *ARGS.link_options])
        else:
            run([ARGS.c_compiler, *objects, "-o", output, *flags])

    # `program` takes libclientlib from the installed tree and goes through
    # its steps with a table of its own.
    def check_program(self, program, table, env):
        loaded = run(["ldd", program], env=env)
        self.assertRegex(loaded, r"libclientlib\.so\.\d+ => " + re.escape(self.libdir) + "/")
        out = run([program, self.server, USER, PASSWORD, table], env=env)
        self.assertEqual(out, f"version clientlib {ARGS.version}\n"
                              "parameters 2\n"
                              "inserted 1\n"
                              "inserted 1\n"
                              "columns 2\n"
                              "row 1 'row 1' 5\n"
                              "row 2 NULL\n"
                              "rows 2\n"
                              "done\n")

    def test_built_with_pkg_config(self):
        work = os.path.join(self.temporary, "pkg-config")
        os.mkdir(work)
        env = self.environment(PKG_CONFIG_PATH=os.path.join(self.libdir, "pkgconfig"))

        def pkg_config(*args):
            return run(["pkg-config", *args, "calder-clientlib"], env=env).strip()

        self.assertEqual(pkg_config("--modversion"), ARGS.version)
        self.assertEqual(os.path.realpath(pkg_config("--variable=prefix")), self.prefix)
        source = os.path.join(ARGS.source, "capi", "testing", "clientlib_c_program.c")
        program_object = os.path.join(work, "program.o")
        run([ARGS.c_compiler, "-std=c99", *shlex.split(pkg_config("--cflags")), "-c", source,
             "-o", program_object])
        program = os.path.join(work, "outside_program")
        self.link([program_object], shlex.split(pkg_config("--libs")), program)
        self.check_program(program, "T_OUTSIDE_PKG_CONFIG",
                           self.environment(LD_LIBRARY_PATH=self.libdir))

    def test_built_with_find_package(self):
        build = os.path.join(self.temporary, "find-package")
        configure = [ARGS.cmake, "-S",
                     os.path.join(ARGS.source, "capi", "testing", "outside_program"),
                     "-B", build, "-G", ARGS.generator, f"-DCMAKE_MAKE_PROGRAM={ARGS.make_program}",
                     f"-DCMAKE_C_COMPILER={ARGS.c_compiler}", f"-DCMAKE_PREFIX_PATH={self.prefix}",
                     f"-DCALDER_VERSION={ARGS.version}"]
        if ARGS.link_options:
            configure += [f"-DCMAKE_CXX_COMPILER={ARGS.cxx_compiler}",
                          "-DOUTSIDE_PROGRAM_LINK_OPTIONS=" + ";".join(ARGS.link_options)]
        run(configure, env=self.environment())
        run([ARGS.cmake, "--build", build], env=self.environment())
        # The build's run path names the installed library folder.
        self.check_program(os.path.join(build, "outside_program"), "T_OUTSIDE_FIND_PACKAGE",
                           self.environment())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("build", "source", "cmake", "generator", "make-program", "c-compiler",
                   "cxx-compiler", "bindir", "libdir", "includedir", "version"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--link-options", default="",
                        type=lambda text: [o for o in text.split(";") if o])
    ARGS, rest = parser.parse_known_args()
    sys.exit(unittest.main(argv=[sys.argv[0], *rest]))
