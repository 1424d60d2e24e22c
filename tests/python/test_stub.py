"""The .pyi stub names every public class and member of the module, so that
editors complete the whole API."""
import ast
import os
import pathlib
import subprocess
import sys

import kellib

STUB = pathlib.Path(__file__).resolve().parents[2] / "python" / "kellib.pyi"


def stub_classes():
    tree = ast.parse(STUB.read_text())
    classes, bases = {}, {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            names = set()
            for item in node.body:
                if isinstance(item, (ast.FunctionDef, ast.AsyncFunctionDef)):
                    names.add(item.name)
                elif isinstance(item, ast.AnnAssign):
                    names.add(item.target.id)
                elif isinstance(item, ast.Assign):
                    names.update(t.id for t in item.targets)
            classes[node.name] = names
            bases[node.name] = [b.id for b in node.bases if isinstance(b, ast.Name)]
    # members the stub inherits count for the derived class
    def with_bases(name):
        names = set(classes.get(name, ()))
        for base in bases.get(name, ()):
            names |= with_bases(base)
        return names
    return {name: with_bases(name) for name in classes}


def test_stub_covers_the_module():
    stub = stub_classes()
    missing = []
    for name in dir(kellib):
        obj = getattr(kellib, name)
        if name.startswith("_") or not isinstance(obj, type):
            continue
        if name not in stub:
            missing.append(name)
            continue
        # what a builtin base (int of the enums, list of Drawing) brings
        inherited = set().union(*(dir(b) for b in obj.__mro__[1:] if b.__module__ == "builtins"))
        for member in dir(obj):
            if member.startswith("_") or member in ("name", "value") or member in inherited:
                continue
            if member not in stub[name]:
                missing.append(f"{name}.{member}")
    assert missing == []


# ---- the stub agrees with the runtime ------------------------------------------

ROOT = pathlib.Path(__file__).resolve().parents[2]
TYPED = pathlib.Path(__file__).resolve().parent / "typed"


def split_top_level(text):
    """Splits at the commas outside brackets and parentheses."""
    parts, depth, start = [], 0, 0
    for i, ch in enumerate(text):
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        elif ch == "," and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return [p.strip() for p in parts if p.strip()]


def runtime_signatures(name, func):
    """The parameter names of each overload, from pybind11's signature lines."""
    doc = func.__doc__ or ""
    lines = [line for line in doc.splitlines() if line.startswith(name + "(")
             or (line[:1].isdigit() and f". {name}(" in line)]
    out = []
    for line in lines:
        sig = line[line.index(name + "(") + len(name) + 1:]
        depth, end = 1, 0
        for end, ch in enumerate(sig):
            depth += ch in "([{"
            depth -= ch in ")]}"
            if depth == 0:
                break
        params = [p.split(":")[0].split("=")[0].strip() for p in split_top_level(sig[:end])]
        if params != ["*args", "**kwargs"]:
            out.append(tuple(p for p in params if p != "self"))
    return out


def stub_signatures():
    tree = ast.parse(STUB.read_text())
    result = {}
    for node in tree.body:
        if not isinstance(node, ast.ClassDef):
            continue
        for item in node.body:
            if not isinstance(item, ast.FunctionDef):
                continue
            if any(isinstance(d, ast.Name) and d.id == "property" or isinstance(d, ast.Attribute)
                   for d in item.decorator_list):
                continue
            args = [a.arg for a in item.args.posonlyargs + item.args.args + item.args.kwonlyargs]
            if args and args[0] == "self":
                args = args[1:]
            result.setdefault((node.name, item.name), []).append(tuple(args))
    return result


def test_stub_parameter_names_are_the_runtime_ones():
    # stubtest cannot read the signatures of compiled functions; pybind11
    # writes them into the docstrings, so the names are compared here.
    wrong = []
    for (cls, member), stub_overloads in stub_signatures().items():
        if cls.startswith("_"):
            continue  # a stub-only base
        if member.startswith("__") and member != "__init__":
            continue  # operators are called positionally
        func = getattr(getattr(kellib, cls), member, None)
        runtime = runtime_signatures(member, func) if func is not None else []
        if not runtime:
            continue  # not a pybind11 function (a Python class's own method)
        for sig in runtime:
            if sig not in stub_overloads:
                wrong.append(f"{cls}.{member}{sig} missing from the stub")
        for sig in stub_overloads:
            if sig not in runtime:
                wrong.append(f"{cls}.{member}{sig} in the stub but not at run time")
    assert wrong == []


def test_mypy_strict_accepts_typed_use_and_rejects_misuse(tmp_path):
    env = dict(os.environ, MYPYPATH=str(ROOT / "python"), MYPY_CACHE_DIR=str(tmp_path))
    run = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental",
                          str(TYPED / "typed_use.py")], env=env, capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    misuse = TYPED / "typed_misuse.py"
    run = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental", str(misuse)],
                         env=env, capture_output=True, text=True)
    reported = {int(line.split(":")[1]) for line in run.stdout.splitlines() if ": error:" in line}
    marked = {i for i, line in enumerate(misuse.read_text().splitlines(), 1) if "# E:" in line}
    assert reported == marked, run.stdout


def test_stubtest_finds_the_stub_true(tmp_path):
    module_dir = pathlib.Path(kellib.__file__).parent
    env = dict(os.environ, MYPYPATH=str(ROOT / "python"), MYPY_CACHE_DIR=str(tmp_path),
               PYTHONPATH=os.pathsep.join([str(module_dir), os.environ.get("PYTHONPATH", "")]))
    run = subprocess.run([sys.executable, "-m", "mypy.stubtest", "kellib", "--allowlist",
                          str(ROOT / "python" / "stubtest_allowlist.txt")],
                         env=env, capture_output=True, text=True, cwd=str(tmp_path))
    assert run.returncode == 0, run.stdout + run.stderr


def test_every_public_member_has_a_docstring():
    # pybind11 writes a signature line for every function; a member whose
    # docstring is that and nothing else was bound without one.
    import re
    bare = []
    for name in dir(kellib):
        obj = getattr(kellib, name)
        if name.startswith("_"):
            continue
        if isinstance(obj, type):
            if obj.__module__ != "kellib":
                continue
            for member, value in vars(obj).items():
                if member.startswith("_") and member != "__init__":
                    continue
                if hasattr(obj, "__members__") and member in obj.__members__:
                    continue  # an enumeration's value
                doc = (value.__doc__ if isinstance(value, property) else getattr(value, "__doc__", "")) or ""
                text = [line for line in doc.splitlines() if line.strip()
                        and not re.match(rf"^(\d+\. )?{re.escape(member)}\(", line)
                        and line.strip() != "Overloaded function."]
                if not text:
                    bare.append(f"{name}.{member}")
        elif callable(obj):
            doc = obj.__doc__ or ""
            if not [line for line in doc.splitlines() if line.strip() and not line.startswith(name + "(")]:
                bare.append(name)
    assert bare == []
