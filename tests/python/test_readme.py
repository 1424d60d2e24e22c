"""Every Python block of the README runs as a doctest, as shown."""
import doctest
import pathlib
import re

import pytest

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def python_blocks():
    text = README.read_text()
    for match in re.finditer(r"```python\n(.*?)```", text, re.S):
        yield text.count("\n", 0, match.start()) + 2, match.group(1)


BLOCKS = list(python_blocks())


def test_readme_has_python_blocks():
    assert BLOCKS, "no ```python block found: the extraction is broken"


@pytest.mark.parametrize("line,example", BLOCKS, ids=[f"line {line}" for line, _ in BLOCKS])
def test_readme_block(line, example):
    test = doctest.DocTestParser().get_doctest(example, {}, f"README line {line}", str(README), line - 1)
    assert test.examples, f"the block at README line {line} is not a doctest (no >>> prompts)"
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    runner.run(test)
    results = runner.summarize(verbose=False)
    assert results.failed == 0, f"the block at README line {line} does not run as shown"
