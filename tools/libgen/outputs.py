"""Writing a generated file for the build.

A file is written only when its content changes, so that nothing depending on
it is rebuilt for nothing, and through a temporary file renamed into place, so
that a stopped build never leaves half a file behind; its folder is made first.
"""

import os


def write_if_changed(path, content):
    """Writes content (text or bytes) to path; True when the file changed."""
    data = content.encode("utf-8") if isinstance(content, str) else content
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
    return True
