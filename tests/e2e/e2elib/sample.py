"""An update folder on an installed product as a scenario: by default the
bundled sample update on the sample product (examples/). The demo shows it,
--sample holds Vtcheck's verdict on it against the run, and scripts/vtcheck
runs Vtcheck on it."""

from pathlib import Path

from .common import REPO, ScenarioError

EXAMPLES = REPO / "examples"
SAMPLE_UPDATE = EXAMPLES / "sample-update"
SAMPLE_PRODUCT = EXAMPLES / "sample-product"
UPDATE_FOLDER = "C:\\Update"
CONTROL_NAME = "Vtrefresh.ini"
# What the build makes: an update folder's own copies are left out, and the
# build's, of the processor the test mode runs, take their place.
BUILT = ("Vtrefresh.exe", "Vtswap.dll", "Vtcheck.exe")
# The first line of each kind of file regedit imports.
REG_HEADERS = ("REGEDIT4", "Windows Registry Editor Version 5.00")


def windows_files(top, under):
    """(Windows path under the folder `under`, host file) for every file below top."""
    for path in sorted(p for p in top.rglob("*") if p.is_file()):
        yield under.rstrip("\\") + "\\" + str(path.relative_to(top)).replace("/", "\\"), path


def top_file(folder, name):
    """The file of that name at the top of folder, its case aside, or None."""
    return next((p for p in sorted(folder.iterdir()) if p.is_file() and p.name.lower() == name.lower()),
                None)


def shown(path):
    """A path as the scripts' messages give it: from the project's root when inside it."""
    path = Path(path).resolve()
    try:
        return str(path.relative_to(REPO))
    except ValueError:
        return str(path)


def described(update, product):
    """"the update U on the product P", as the scripts tell it."""
    return f"the update {shown(update)} on " + (f"the product {shown(product)}" if product else "no product")


def built_copies(update):
    """The update folder's own copies of the build's binaries, which are left out."""
    return [p for p in (top_file(update, name) for name in BUILT) if p is not None]


def registry_text(path):
    """A registry file's text as regedit reads it: UTF-16 with its byte-order
    mark (what regedit exports), UTF-8, or the ANSI code page."""
    data = path.read_bytes()
    try:
        if data.startswith(b"\xff\xfe"):
            text = data.decode("utf-16")
        elif data.startswith(b"\xef\xbb\xbf"):
            text = data.decode("utf-8-sig")
        else:
            text = data.decode("cp1252")
    except UnicodeDecodeError as e:
        raise ScenarioError(f"{path}: not a registry file regedit reads ({e})")
    if not text.lstrip().startswith(REG_HEADERS):
        raise ScenarioError(f"{path}: not a registry file: its first line must be "
                            + " or ".join(repr(h) for h in REG_HEADERS))
    return text


def product_parts(product):
    """(registry texts, [(Windows path, host file)]) of an installed product,
    given as a folder laid out like examples/sample-product (every .reg file
    at its top, in name order, and files/, laid out on drive C as the tree
    below it), as a registry file alone, or as None: no product."""
    if product is None:
        return [], []
    product = Path(product)
    if product.is_file():
        return [registry_text(product)], []
    if not product.is_dir():
        raise ScenarioError(f"{product}: no such folder or registry file")
    regs = sorted(p for p in product.iterdir() if p.is_file() and p.suffix.lower() == ".reg")
    files = product / "files"
    if not regs and not files.is_dir():
        raise ScenarioError(f"{product}: not a product folder: no .reg file at its top and no "
                            "files/ folder (see examples/sample-product)")
    laid = list(windows_files(files, "C:\\")) if files.is_dir() else []
    return [registry_text(p) for p in regs], laid


def sample_scenario(personality, update=SAMPLE_UPDATE, product=SAMPLE_PRODUCT):
    """An update folder (its Vtrefresh.ini the control file) on a product
    (see product_parts) as a scenario's data, under one personality (None:
    Wine's default). It expects nothing: whoever runs it reports or checks."""
    update = Path(update)
    if not update.is_dir():
        raise ScenarioError(f"{update}: no such update folder")
    control = top_file(update, CONTROL_NAME)
    left_out = set(built_copies(update)) | {control}
    files = [{"path": win, "hex": host.read_bytes().hex()}
             for win, host in windows_files(update, UPDATE_FOLDER) if host not in left_out]
    spec = {"folder": UPDATE_FOLDER, "control": None}
    if control is not None:
        spec["control_name"] = control.name
        data = control.read_bytes()
        try:
            spec["control"] = data.decode("cp1252")
        except UnicodeDecodeError:
            # Bytes the ANSI code page lacks: laid out as they are.
            files.append({"path": UPDATE_FOLDER + "\\" + control.name, "hex": data.hex()})
    registry, product_files = product_parts(product)
    files += [{"path": win, "hex": host.read_bytes().hex()} for win, host in product_files]
    return {
        "description": described(update, product),
        "personality": personality,
        "update": spec,
        "registry": [{"text": text} for text in registry],
        "files": files,
        "display": True,
        "restart": True,
        "timeout": 120,
        "expect": {"boxes": []},
    }


def large_sample_scenario(personality, files=800, size=1 << 20, update=SAMPLE_UPDATE,
                          product=SAMPLE_PRODUCT):
    """The update with many more files (in a folder Big of the update, put in
    the product's folder by added entry sections), long enough a run for its
    progress window to be watched."""
    data = sample_scenario(personality, update, product)
    control = data["update"]["control"]
    if control is None:
        raise ScenarioError(f"{update}: --large adds entry sections to the control file, which "
                            "must be there and in the ANSI code page")
    caption = next((line.partition("=")[2].strip() for line in control.splitlines()
                    if line.strip().lower().startswith("title=")), None)
    if not caption:
        raise ScenarioError(f"{update}: --large watches the progress window by its caption, the "
                            "control file's Title, which it lacks")
    data["description"] += f", with {files} more files of {size} bytes"
    data["generate"] = {"folder": "Big", "files": files, "size": size, "sections": -(-files // 50),
                        "section": ["Method=path", "path=%APPDIR%\\Big", "AvailableVer=4.0.1.*"]}
    data["progress_window"] = {"caption": caption}
    return data


def sample_table(personalities=("winxp", "win98")):
    """The sample, under a table of personalities."""
    data = sample_scenario(None)
    del data["personality"]
    data["personalities"] = list(personalities)
    return data
