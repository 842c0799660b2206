#!/usr/bin/python3
"""A stand-in for the desktop key store (the Secret Service) on a private session bus, for tests.

Usage: fake_secret_service.py RECORD [--preload N] [--forget] [--locked]
  --preload N  starts with the recovery item holding N bytes
  --forget     accepts CreateItem but keeps nothing
  --locked     every item is locked and unlocking needs a prompt
Every call is appended to RECORD as one JSON line (secrets by length only). Prints "ready" once the
service's bus name is owned.
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BASE = "/org/freedesktop/secrets"
COLLECTION = BASE + "/collection/login"
LABEL = "org.freedesktop.Secret.Item.Label"
ATTRIBUTES = "org.freedesktop.Secret.Item.Attributes"

args = sys.argv[1:]
record_path = args[0]
forget = "--forget" in args
locked = "--locked" in args
preload = int(args[args.index("--preload") + 1]) if "--preload" in args else None

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
items = {}
counter = [0]


def record(entry):
    with open(record_path, "a") as f:
        f.write(json.dumps(entry) + "\n")


def next_path(prefix):
    counter[0] += 1
    return "%s/%d" % (prefix, counter[0])


class Item(dbus.service.Object):
    def __init__(self, attributes, secret):
        self.path = next_path(COLLECTION)
        dbus.service.Object.__init__(self, bus, self.path)
        self.attributes = attributes
        self.secret = secret

    @dbus.service.method("org.freedesktop.Secret.Item", in_signature="o", out_signature="(oayays)")
    def GetSecret(self, session):
        record({"call": "GetSecret", "item": self.path})
        return (session, dbus.ByteArray(b""), dbus.ByteArray(self.secret), "application/octet-stream")


class Collection(dbus.service.Object):
    def __init__(self):
        dbus.service.Object.__init__(self, bus, COLLECTION)

    @dbus.service.method("org.freedesktop.Secret.Collection", in_signature="a{sv}(oayays)b",
                         out_signature="oo", byte_arrays=True)
    def CreateItem(self, props, secret, replace):
        attributes = {str(k): str(v) for k, v in props.get(ATTRIBUTES, {}).items()}
        record({"call": "CreateItem", "attributes": attributes, "label": str(props.get(LABEL, "")),
                "length": len(secret[2]), "replace": bool(replace), "content_type": str(secret[3])})
        if forget:
            return (dbus.ObjectPath(COLLECTION + "/forgotten"), dbus.ObjectPath("/"))
        for path, item in list(items.items()):
            if item.attributes == attributes and replace:
                item.secret = bytes(secret[2])
                return (dbus.ObjectPath(path), dbus.ObjectPath("/"))
        item = Item(attributes, bytes(secret[2]))
        items[item.path] = item
        return (dbus.ObjectPath(item.path), dbus.ObjectPath("/"))


class Session(dbus.service.Object):
    def __init__(self):
        self.path = next_path(BASE + "/session")
        dbus.service.Object.__init__(self, bus, self.path)

    @dbus.service.method("org.freedesktop.Secret.Session", in_signature="", out_signature="")
    def Close(self):
        record({"call": "Close"})
        self.remove_from_connection()


class Service(dbus.service.Object):
    def __init__(self):
        dbus.service.Object.__init__(self, bus, BASE)

    @dbus.service.method("org.freedesktop.Secret.Service", in_signature="sv", out_signature="vo")
    def OpenSession(self, algorithm, _input):
        record({"call": "OpenSession", "algorithm": str(algorithm)})
        if algorithm != "plain":
            raise dbus.exceptions.DBusException("only plain", name="org.freedesktop.DBus.Error.NotSupported")
        return (dbus.String("", variant_level=1), dbus.ObjectPath(Session().path))

    @dbus.service.method("org.freedesktop.Secret.Service", in_signature="a{ss}", out_signature="aoao")
    def SearchItems(self, attributes):
        wanted = {str(k): str(v) for k, v in attributes.items()}
        record({"call": "SearchItems", "attributes": wanted})
        found = [dbus.ObjectPath(p) for p, i in items.items()
                 if all(i.attributes.get(k) == v for k, v in wanted.items())]
        if locked:
            return (dbus.Array([], signature="o"), dbus.Array(found, signature="o"))
        return (dbus.Array(found, signature="o"), dbus.Array([], signature="o"))

    @dbus.service.method("org.freedesktop.Secret.Service", in_signature="ao", out_signature="aoo")
    def Unlock(self, objects):
        record({"call": "Unlock"})
        return (dbus.Array([], signature="o"), dbus.ObjectPath(BASE + "/prompt/1"))

    @dbus.service.method("org.freedesktop.Secret.Service", in_signature="s", out_signature="o")
    def ReadAlias(self, name):
        record({"call": "ReadAlias", "name": str(name)})
        return dbus.ObjectPath(COLLECTION if name == "default" else "/")


service = Service()
collection = Collection()
if preload is not None:
    item = Item({"service": "VornOffice Recovery", "username": "recovery-key"}, bytes(range(preload)))
    items[item.path] = item
name = dbus.service.BusName("org.freedesktop.secrets", bus)
print("ready", flush=True)
GLib.MainLoop().run()
