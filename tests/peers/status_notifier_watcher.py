#!/usr/bin/env python3
"""A StatusNotifierWatcher with a host, on the session bus the environment names.

For each item that registers it prints "ITEM <tool tip title>" and, once the
file named by the first argument exists, calls the item's Activate and prints
"ACTIVATED". It ends when its item's owner leaves the bus."""
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"


class Watcher(dbus.service.Object):
    def __init__(self, bus, go_file):
        self.bus = bus
        self.go_file = go_file
        self.items = []
        dbus.service.Object.__init__(self, bus, "/StatusNotifierWatcher")

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item names its bus name, or only its path on the sender's connection.
        name, path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
        self.items.append(name + path)
        self.StatusNotifierItemRegistered(name + path)
        GLib.idle_add(self.show_item, name, path)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
        }

    # Qt reads the properties only where introspection declares them.
    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature="s", path_keyword="path",
                         connection_keyword="connection")
    def Introspect(self, path, connection):
        xml = dbus.service.Object.Introspect(self, path, connection)
        properties = (
            '<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>'
            '<property name="ProtocolVersion" type="i" access="read"/>'
            '<property name="RegisteredStatusNotifierItems" type="as" access="read"/>')
        marker = '<interface name="%s">' % WATCHER
        return xml.replace(marker, marker + properties)

    def show_item(self, name, path):
        item = self.bus.get_object(name, path)
        props = dbus.Interface(item, dbus.PROPERTIES_IFACE)
        tool_tip = props.Get(ITEM, "ToolTip")
        print("ITEM " + str(tool_tip[2]), flush=True)
        self.bus.watch_name_owner(name, lambda owner: owner or loop.quit())

        def activate_when_asked():
            if not os.path.exists(self.go_file):
                return True
            dbus.Interface(item, ITEM).Activate(0, 0)
            print("ACTIVATED", flush=True)
            return False

        GLib.timeout_add(50, activate_when_asked)
        return False


DBusGMainLoop(set_as_default=True)
loop = GLib.MainLoop()
session = dbus.SessionBus()
watcher = Watcher(session, sys.argv[1])
session.request_name(WATCHER)
print("READY", flush=True)
loop.run()
