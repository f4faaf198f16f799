'''An Evolution Data Server source registry stand-in for the tests, on the session bus, for the ways it
fails: its one address book cannot be opened (there is no address-book factory beside it).

Parameters (JSON): "answer": what GetManagedObjects does: "ok" (default), "error" or "hang" (never answers).
'''
import time

import dbus

BUS_NAME = 'org.gnome.evolution.dataserver.Sources5'
MAIN_OBJ = '/org/gnome/evolution/dataserver/SourceManager'
MAIN_IFACE = 'org.freedesktop.DBus.ObjectManager'
SYSTEM_BUS = False

BOOK = '''[Data Source]
DisplayName=Personal
Enabled=true
Parent=local-stub

[Address Book]
BackendName=local
'''


def load(mock, parameters):
    answer = parameters.get('answer', 'ok')

    def get_managed_objects(_self):
        if answer == 'error':
            raise dbus.exceptions.DBusException('Registry broken', name='org.freedesktop.DBus.Error.Failed')
        if answer == 'hang':
            time.sleep(3600)
        source = {'UID': 'system-address-book', 'Data': BOOK}
        return {dbus.ObjectPath(MAIN_OBJ + '/Source_1'): {'org.gnome.evolution.dataserver.Source': source}}

    mock.AddMethod(MAIN_IFACE, 'GetManagedObjects', '', 'a{oa{sa{sv}}}', get_managed_objects)
