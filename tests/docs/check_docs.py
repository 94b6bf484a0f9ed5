#!/usr/bin/env python3
"""Checks that the manual in docs/ says what the programs do.

  check_docs.py options --program PATH --name NAME --version V --page DOC.md --man PAGE.1|- SOURCE...
      Every option of the program, taken from its --help and from the option
      literals of its parser's sources, appears in its docs page and its man
      page ('-' when the tree makes no man pages); --help and --version end
      with status 0 and --version prints 'NAME V', as help2man needs.
  check_docs.py links ROOT
      Every relative link of README.md and docs/*.md leads to a file of the
      tree and, with #anchor, to a heading of it; the manual's index links
      every page of docs/.
  check_docs.py versions ROOT V
      README.md and every page of docs/ say on top that they describe V.

Prints one line a fault and ends with status 1 when there is any.
"""

import argparse
import re
import subprocess
import sys
from pathlib import Path

# An option where it stands as a word: not the '-free' of 'clash-free'.
OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")
# In a parser's source, a string literal that is an option and nothing else.
OPTION_LITERAL = re.compile(r'"(--?[A-Za-z][\w-]*)"')
VERSION_LINE = re.compile(r"^This page describes exameval (\S+?)\.(\s|$)")


def run(argv):
    return subprocess.run(argv, capture_output=True, text=True, check=False, timeout=60)


def mentions(text, option):
    return re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", text) is not None


def man_text(path):
    """The words of a roff page: escapes of dashes and fonts undone."""
    text = Path(path).read_text(encoding="utf-8")
    text = text.replace("\\-", "-").replace("\\(em", "--")
    return re.sub(r"\\f(?:[BIRP]|\[[A-Z]*\])", "", text)


def check_options(args):
    faults = []
    help_run = run([args.program, "--help"])
    if help_run.returncode != 0 or not help_run.stdout.strip():
        faults.append(f"{args.name} --help: expected the help on standard output and status 0, "
                      f"found status {help_run.returncode}")
    version_run = run([args.program, "--version"])
    expected = f"{args.name} {args.version}\n"
    if version_run.returncode != 0 or version_run.stdout != expected:
        faults.append(f"{args.name} --version: expected {expected!r} and status 0, found "
                      f"{version_run.stdout!r} and status {version_run.returncode}")

    options = {option: "--help" for option in OPTION.findall(help_run.stdout)}
    for source in args.sources:
        for option in OPTION_LITERAL.findall(Path(source).read_text(encoding="utf-8")):
            if option not in options:
                options[option] = source
                faults.append(f"{source}: the parser names {option}, which {args.name} --help "
                              "does not list")

    page = Path(args.page).read_text(encoding="utf-8")
    man = man_text(args.man) if args.man != "-" else None
    for option, origin in sorted(options.items()):
        if not mentions(page, option):
            faults.append(f"{args.page}: expected {option} (from {origin}), found it nowhere")
        if man is not None and not mentions(man, option):
            faults.append(f"{args.man}: expected {option} (from {origin}), found it nowhere")
    if not options:
        faults.append(f"{args.name}: expected options in its --help, found none")
    return faults


def pages(root):
    return [root / "README.md"] + sorted((root / "docs").glob("*.md"))


def prose(text):
    """The text outside code: fenced blocks and code spans hold no links. The
    blocks leave their line ends, so that a fault names its true line."""
    text = re.sub(r"^```.*?^```[^\n]*$", lambda block: "\n" * block.group(0).count("\n"), text,
                  flags=re.S | re.M)
    return re.sub(r"`[^`\n]*`", "", text)


def anchors(path):
    """GitHub's anchors of a page's headings: lower case, punctuation dropped,
    blanks turned into dashes, repeats numbered."""
    found, seen = set(), {}
    text = re.sub(r"^```.*?^```[^\n]*$", "", path.read_text(encoding="utf-8"), flags=re.S | re.M)
    for heading in re.findall(r"^#{1,6}\s+(.*?)\s*#*\s*$", text, flags=re.M):
        heading = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)
        slug = re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        found.add(slug if count == 0 else f"{slug}-{count}")
    return found


LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")


def check_links(root):
    faults = []
    linked_from_index = set()
    for page in pages(root):
        for line_number, line in enumerate(prose(page.read_text(encoding="utf-8")).split("\n"), 1):
            for target in LINK.findall(line):
                if re.match(r"[A-Za-z][\w+.-]*:", target):
                    continue  # a URL: not this tree's to check
                path_part, _, anchor = target.partition("#")
                destination = (page.parent / path_part).resolve() if path_part else page
                where = f"{page.relative_to(root)}:{line_number}"
                if not destination.exists():
                    faults.append(f"{where}: expected a file at {target}, found none")
                    continue
                if page.name == "README.md" and page.parent.name == "docs":
                    linked_from_index.add(destination)
                if anchor and destination.suffix == ".md" and anchor not in anchors(destination):
                    faults.append(f"{where}: expected a heading for #{anchor} in "
                                  f"{destination.relative_to(root)}, found none")
    for page in sorted((root / "docs").glob("*.md")):
        if page.name != "README.md" and page.resolve() not in linked_from_index:
            faults.append(f"docs/README.md: expected a link to {page.name}, found none")
    return faults


def check_versions(root, version):
    faults = []
    for page in pages(root):
        head = page.read_text(encoding="utf-8").split("\n")[:5]
        said = [m.group(1) for m in map(VERSION_LINE.match, head) if m]
        if said != [version]:
            found = said[0] if said else "no such line in its first five"
            faults.append(f"{page.relative_to(root)}: expected 'This page describes exameval "
                          f"{version}.' on top, found {found}")
    return faults


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    options = commands.add_parser("options")
    options.add_argument("--program", required=True)
    options.add_argument("--name", required=True)
    options.add_argument("--version", required=True)
    options.add_argument("--page", required=True)
    options.add_argument("--man", required=True)
    options.add_argument("sources", nargs="*")
    links = commands.add_parser("links")
    links.add_argument("root", type=Path)
    versions = commands.add_parser("versions")
    versions.add_argument("root", type=Path)
    versions.add_argument("version")
    args = parser.parse_args()

    if args.command == "options":
        faults = check_options(args)
    elif args.command == "links":
        faults = check_links(args.root.resolve())
    else:
        faults = check_versions(args.root.resolve(), args.version)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
