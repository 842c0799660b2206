#!/usr/bin/python3
"""A stand-in for the desktop portal's Print interface on a private session bus, for tests.

Usage: fake_portal.py CONFIG.json. The config says how PreparePrint and Print answer ("spoof" sends a first
Response from another connection, "early" sends each Response before the method's reply); every call is
appended to the record file as one JSON line, and the bytes behind Print's descriptor are saved to the pdf
file. Prints "ready" once the portal's bus name is owned.
"""
import json
import os
import sys

import dbus
import dbus.bus
import dbus.lowlevel
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DESKTOP = "/org/freedesktop/portal/desktop"

config = json.load(open(sys.argv[1]))
DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
loop = GLib.MainLoop()


def plain(value):
    """A D-Bus value as JSON, with the type of numbers kept."""
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.String):
        return str(value)
    if isinstance(value, (dbus.UInt32, dbus.Int32, dbus.Int64, dbus.UInt64, dbus.Double)):
        return {"type": value.__class__.__name__, "value": float(value) if isinstance(value, dbus.Double) else int(value)}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    return str(value)


def record(entry):
    with open(config["record"], "a") as f:
        f.write(json.dumps(entry) + "\n")


def wrap(kind, value):
    if kind == "u":
        return dbus.UInt32(value)
    if kind == "v":
        return dbus.UInt32(value, variant_level=2)
    if kind == "i":
        return dbus.Int32(value)
    if kind == "t":
        return dbus.UInt64(value)
    raise ValueError(kind)


def text_dict(d):
    return dbus.Dictionary({k: dbus.String(v) for k, v in d.items()}, signature="sv")


def response_message(path, response, results):
    message = dbus.lowlevel.SignalMessage(path, "org.freedesktop.portal.Request", "Response")
    message.append(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"), signature="ua{sv}")
    return message


def respond(path, response, results):
    """Sends the Response later, or at once (before the method's reply) when the config says "early"."""
    def send():
        bus.send_message(response_message(path, response, results))
        return False
    if config.get("early"):
        send()
    else:
        GLib.timeout_add(int(config.get("delay_ms", 5)), send)


def spoof(path, response):
    """A Response on the request path from a connection that does not own the portal's name."""
    other = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    other.send_message(response_message(path, response, {}))
    other.flush()
    other.close()


def handle_of(sender, token):
    return "%s/request/%s/%s" % (DESKTOP, sender.lstrip(":").replace(".", "_"), token)


class Print(dbus.service.Object):
    @dbus.service.method("org.freedesktop.portal.Print", in_signature="ssa{sv}a{sv}a{sv}", out_signature="o",
                         sender_keyword="sender", byte_arrays=True)
    def PreparePrint(self, parent, title, settings, page_setup, options, sender=None):
        record({"call": "PreparePrint", "sender": str(sender), "parent": str(parent), "title": str(title),
                "settings": plain(settings), "page_setup": plain(page_setup),
                "page_setup_keys": [str(k) for k in page_setup.keys()], "options": plain(options)})
        answer = config["prepare"]
        if answer.get("vanish"):
            GLib.timeout_add(5, loop.quit)
        handle = handle_of(sender, options["handle_token"])
        if answer.get("spoof") is not None:
            spoof(handle, answer["spoof"])
        if answer.get("wrong_handle"):
            respond(handle + "x", 0, {})
            return dbus.ObjectPath(handle + "x")
        if not answer.get("vanish"):
            results = {}
            if answer.get("token") is not None:
                results["token"] = wrap(*answer["token"])
            if answer.get("settings") is not None:
                results["settings"] = text_dict(answer["settings"])
            if answer.get("page_setup") is not None:
                setup = {k: (dbus.String(v) if isinstance(v, str) else dbus.Double(v))
                         for k, v in answer["page_setup"].items()}
                results["page-setup"] = dbus.Dictionary(setup, signature="sv")
            respond(handle, answer.get("response", 0), results)
        return dbus.ObjectPath(handle)

    @dbus.service.method("org.freedesktop.portal.Print", in_signature="ssha{sv}", out_signature="o",
                         sender_keyword="sender")
    def Print(self, parent, title, fd, options, sender=None):
        descriptor = fd.take()
        data = b""
        while True:
            chunk = os.read(descriptor, 1 << 16)
            if not chunk:
                break
            data += chunk
        os.close(descriptor)
        with open(config["pdf"], "wb") as f:
            f.write(data)
        record({"call": "Print", "parent": str(parent), "title": str(title), "options": plain(options),
                "bytes": len(data)})
        handle = handle_of(sender, options["handle_token"])
        respond(handle, config.get("print", {}).get("response", 0), {})
        return dbus.ObjectPath(handle)


name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus, do_not_queue=True)
Print(bus, DESKTOP)
print("ready", flush=True)
loop.run()
