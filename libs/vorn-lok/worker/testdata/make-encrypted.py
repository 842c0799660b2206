#!/usr/bin/python3
"""Writes the password-protected test documents (password "secret") into the folder given.

Run once by hand with Debian's python3-uno and LibreOffice installed; the tests use the committed files:
    /usr/bin/python3 libs/vorn-lok/worker/testdata/make-encrypted.py libs/vorn-lok/worker/testdata
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import NamedValue, PropertyValue

PASSWORD = "secret"
SOFFICE = "/usr/lib/libreoffice/program/soffice"

# (file name, export filter) per document kind; each document holds one line of text.
WRITER = [("secret.odt", "writer8"), ("secret.doc", "MS Word 97"), ("secret.docx", "MS Word 2007 XML")]
CALC = [("secret.ods", "calc8"), ("secret.xls", "MS Excel 97")]


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def named(name, value):
    v = NamedValue()
    v.Name, v.Value = name, value
    return v


def lock(filter_name):
    # The XML filters encrypt only from encryption data (with "Agile" the store fails); the others take the
    # plain password.
    if filter_name.endswith(" XML"):
        data = (named("OOXPassword", PASSWORD), named("CryptoType", "Standard"))
        return prop("EncryptionData", uno.Any("[]com.sun.star.beans.NamedValue", data))
    return prop("Password", PASSWORD)


def connect(pipe):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.monotonic() + 60
    while True:
        try:
            return resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
        except Exception:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.2)


def write_all(desktop, out):
    hidden = (prop("Hidden", True),)
    for factory, targets in (("swriter", WRITER), ("scalc", CALC)):
        doc = desktop.loadComponentFromURL(f"private:factory/{factory}", "_blank", 0, hidden)
        if factory == "swriter":
            doc.Text.setString("Locked words")
        else:
            doc.Sheets.getByIndex(0).getCellByPosition(0, 0).setString("Locked cell")
        for name, filter_name in targets:
            url = uno.systemPathToFileUrl(os.path.abspath(os.path.join(out, name)))
            uno.invoke(doc, "storeToURL", (url, (prop("FilterName", filter_name), lock(filter_name))))
        doc.close(True)


def main():
    out = sys.argv[1]
    with tempfile.TemporaryDirectory() as profile:
        pipe = f"vorn_fixtures_{os.getpid()}"
        office = subprocess.Popen([SOFFICE, "--headless", "--invisible", "--norestore",
                                   "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
                                   f"--accept=pipe,name={pipe};urp;"], start_new_session=True)
        try:
            desktop = connect(pipe).ServiceManager.createInstance("com.sun.star.frame.Desktop")
            write_all(desktop, out)
            try:
                desktop.terminate()
            except Exception:
                pass  # the bridge closes as the office ends
            office.wait(timeout=60)
        finally:
            # The launcher script runs the office as its child: end the whole group.
            if office.poll() is None:
                os.killpg(office.pid, signal.SIGKILL)
                office.wait()


if __name__ == "__main__":
    main()
