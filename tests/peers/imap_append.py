# Appends messages to an IMAP INBOX with their arrival times:
#   imap_append.py PORT USER PASSWORD FOLDER  (FOLDER holds N.eml and N.date)
import imaplib
import os
import sys
import time
import email.utils

port, user, password, folder = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
imap = imaplib.IMAP4("127.0.0.1", port)
imap.login(user, password)
n = 1
while os.path.exists(os.path.join(folder, "%d.eml" % n)):
    with open(os.path.join(folder, "%d.eml" % n), "rb") as f:
        data = f.read()
    with open(os.path.join(folder, "%d.date" % n)) as f:
        date = f.read().strip()
    typ, _ = imap.append("INBOX", None, '"%s"' % date, data)
    if typ != "OK":
        sys.exit("append %d: %s" % (n, typ))
    n += 1
imap.logout()
