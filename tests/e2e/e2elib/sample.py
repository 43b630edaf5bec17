"""The bundled sample update on the sample installed product (examples/), as
a scenario: the demo shows it, and --sample holds Vtcheck's verdict on it
against the run."""

from .common import REPO

EXAMPLES = REPO / "examples"
UPDATE_FOLDER = "C:\\Update"


def windows_files(top, under):
    """(Windows path under the folder `under`, host file) for every file below top."""
    for path in sorted(p for p in top.rglob("*") if p.is_file()):
        yield under.rstrip("\\") + "\\" + str(path.relative_to(top)).replace("/", "\\"), path


def sample_scenario(personality):
    """The examples as a scenario's data, under one personality (None:
    Wine's default). It expects nothing: whoever runs it reports or checks."""
    update = EXAMPLES / "sample-update"
    product = EXAMPLES / "sample-product"
    control = update / "Vtrefresh.ini"
    files = [{"path": win, "hex": host.read_bytes().hex()}
             for win, host in windows_files(update, UPDATE_FOLDER) if host != control]
    files += [{"path": win, "hex": host.read_bytes().hex()}
              for win, host in windows_files(product / "files", "C:\\")]
    return {
        "description": "the sample update on the sample product",
        "personality": personality,
        "update": {"folder": UPDATE_FOLDER, "control": control.read_bytes().decode("cp1252")},
        "registry": [{"text": (product / "product.reg").read_bytes().decode("cp1252")}],
        "files": files,
        "display": True,
        "restart": True,
        "timeout": 120,
        "expect": {"boxes": []},
    }


def large_sample_scenario(personality, files=800, size=1 << 20):
    """The sample with many more files (in a folder Big of the update, put in
    the product's folder by added entry sections), long enough a run for its
    progress window to be watched."""
    data = sample_scenario(personality)
    control = data["update"]["control"]
    caption = next(line.partition("=")[2].strip() for line in control.splitlines()
                   if line.strip().lower().startswith("title="))
    data["description"] += f", with {files} more files of {size} bytes"
    data["generate"] = {"folder": "Big", "files": files, "size": size, "sections": -(-files // 50),
                        "section": ["Method=path", "path=%APPDIR%\\Big", "AvailableVer=4.0.1.*"]}
    data["progress_window"] = {"caption": caption}
    return data


def sample_table(personalities=("winxp", "win98")):
    """The same, under a table of personalities."""
    data = sample_scenario(None)
    del data["personality"]
    data["personalities"] = list(personalities)
    return data
