#!/usr/bin/python3
"""Reads a message file with Python's email parser and prints what a mail
client would see: each header (decoded), then each leaf part."""
import email
import email.policy
import hashlib
import sys

with open(sys.argv[1], "rb") as f:
    raw = f.read()
msg = email.message_from_bytes(raw, policy=email.policy.default)
for name, value in msg.items():
    print("header %s: %s" % (name, str(value).replace("\n", "\\n").replace("\r", "\\r")))
if msg["From"] is not None and msg["From"].addresses:
    a = msg["From"].addresses[0]
    print("from-name %s" % a.display_name)
    print("from-address %s" % a.addr_spec)
for part in msg.walk():
    if part.is_multipart():
        print("multipart %s" % part.get_content_type())
        continue
    payload = part.get_payload(decode=True) or b""
    print("part %s|%s|%s|%s|%d|%s" % (part.get_content_type(), part.get_content_charset() or "-",
                                       part.get_filename() or "-", part.get("Content-ID") or "-",
                                       len(payload), hashlib.md5(payload).hexdigest()))
    if part.get_content_maintype() == "text":
        print("text %s" % part.get_content().replace("\r", "\\r").replace("\n", "\\n"))
for defect in msg.defects:
    print("defect %s" % type(defect).__name__)
