"""The .pyi stub names every public class and member of the module, so that
editors complete the whole API."""
import ast
import pathlib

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
