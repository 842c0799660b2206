#!/usr/bin/python3
"""A stand-in for the desktop key store (the Secret Service) on a private session bus, for tests.

Usage: fake_secret_service.py RECORD [--preload N] [--forget] [--locked] [--plain-only] [--bad-public]
  --preload N   starts with the recovery item holding N bytes
  --forget      accepts CreateItem but keeps nothing
  --locked      every item is locked and unlocking needs a prompt
  --plain-only  refuses the encrypted transport, as an old service would
  --bad-public  answers the key exchange with the public value 1
Sessions speak "plain" or "dh-ietf1024-sha256-aes128-cbc-pkcs7" (RFC 2409 group 2, HKDF-SHA256 to an AES-128
key, secrets AES-128-CBC with PKCS#7 and the IV as the secret's parameters). Every call is appended to RECORD
as one JSON line (secrets by length only). Prints "ready" once the service's bus name is owned.
"""
import json
import secrets
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib
from cryptography.hazmat.primitives import hashes, padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

BASE = "/org/freedesktop/secrets"
COLLECTION = BASE + "/collection/login"
LABEL = "org.freedesktop.Secret.Item.Label"
ATTRIBUTES = "org.freedesktop.Secret.Item.Attributes"

args = sys.argv[1:]
record_path = args[0]
forget = "--forget" in args
locked = "--locked" in args
preload = int(args[args.index("--preload") + 1]) if "--preload" in args else None
plain_only = "--plain-only" in args
bad_public = "--bad-public" in args

DH = "dh-ietf1024-sha256-aes128-cbc-pkcs7"
# The 1024-bit MODP group of RFC 2409 (group 2), generator 2.
PRIME = int(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF", 16)
sessions = {}  # path -> AES key (None for a plain session)

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
items = {}
counter = [0]


def record(entry):
    with open(record_path, "a") as f:
        f.write(json.dumps(entry) + "\n")


def cbc(key, iv, data, encrypt):
    cipher = Cipher(algorithms.AES(key), modes.CBC(iv))
    if encrypt:
        padder = padding.PKCS7(128).padder()
        e = cipher.encryptor()
        return e.update(padder.update(data) + padder.finalize()) + e.finalize()
    d = cipher.decryptor()
    unpadder = padding.PKCS7(128).unpadder()
    return unpadder.update(d.update(data) + d.finalize()) + unpadder.finalize()


def encode(session, secret):
    key = sessions.get(str(session))
    if key is None:
        return dbus.ByteArray(b""), dbus.ByteArray(secret)
    iv = secrets.token_bytes(16)
    return dbus.ByteArray(iv), dbus.ByteArray(cbc(key, iv, secret, True))


def decode(secret):
    key = sessions.get(str(secret[0]))
    if key is None:
        return bytes(secret[2])
    return cbc(key, bytes(secret[1]), bytes(secret[2]), False)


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
        parameters, value = encode(session, self.secret)
        return (session, parameters, value, "application/octet-stream")


class Collection(dbus.service.Object):
    def __init__(self):
        dbus.service.Object.__init__(self, bus, COLLECTION)

    @dbus.service.method("org.freedesktop.Secret.Collection", in_signature="a{sv}(oayays)b",
                         out_signature="oo", byte_arrays=True)
    def CreateItem(self, props, secret, replace):
        attributes = {str(k): str(v) for k, v in props.get(ATTRIBUTES, {}).items()}
        value = decode(secret)
        record({"call": "CreateItem", "attributes": attributes, "label": str(props.get(LABEL, "")),
                "length": len(value), "wire_length": len(secret[2]), "replace": bool(replace),
                "content_type": str(secret[3])})
        if forget:
            return (dbus.ObjectPath(COLLECTION + "/forgotten"), dbus.ObjectPath("/"))
        for path, item in list(items.items()):
            if item.attributes == attributes and replace:
                item.secret = value
                return (dbus.ObjectPath(path), dbus.ObjectPath("/"))
        item = Item(attributes, value)
        items[item.path] = item
        return (dbus.ObjectPath(item.path), dbus.ObjectPath("/"))


class Session(dbus.service.Object):
    def __init__(self, key):
        self.path = next_path(BASE + "/session")
        dbus.service.Object.__init__(self, bus, self.path)
        sessions[self.path] = key

    @dbus.service.method("org.freedesktop.Secret.Session", in_signature="", out_signature="")
    def Close(self):
        record({"call": "Close"})
        sessions.pop(self.path, None)
        self.remove_from_connection()


class Service(dbus.service.Object):
    def __init__(self):
        dbus.service.Object.__init__(self, bus, BASE)

    @dbus.service.method("org.freedesktop.Secret.Service", in_signature="sv", out_signature="vo",
                         byte_arrays=True)
    def OpenSession(self, algorithm, client_public):
        record({"call": "OpenSession", "algorithm": str(algorithm)})
        if algorithm == "plain":
            return (dbus.String("", variant_level=1), dbus.ObjectPath(Session(None).path))
        if algorithm != DH or plain_only:
            raise dbus.exceptions.DBusException("unsupported algorithm",
                                                name="org.freedesktop.DBus.Error.NotSupported")
        private = 2 + secrets.randbelow(PRIME - 3)
        public = 1 if bad_public else pow(2, private, PRIME)
        shared = pow(int.from_bytes(bytes(client_public), "big"), private, PRIME).to_bytes(128, "big")
        key = HKDF(algorithm=hashes.SHA256(), length=16, salt=None, info=b"").derive(shared)
        answer = dbus.ByteArray(public.to_bytes((public.bit_length() + 7) // 8, "big"), variant_level=1)
        return (answer, dbus.ObjectPath(Session(key).path))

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
