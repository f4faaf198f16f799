'''Adds the vCards given as arguments to Evolution Data Server's own address book ("Personal"), through
its D-Bus API, on the session bus of the environment.'''
import sys

import dbus

BOOK = 'org.gnome.evolution.dataserver.AddressBook'

bus = dbus.SessionBus()
factory = bus.get_object('org.gnome.evolution.dataserver.AddressBook10', '/org/gnome/evolution/dataserver/AddressBookFactory')
path, name = factory.OpenAddressBook('system-address-book', dbus_interface=BOOK + 'Factory', timeout=60)
book = bus.get_object(name, path)
book.Open(dbus_interface=BOOK, timeout=60)
book.CreateContacts(sys.argv[1:], dbus.UInt32(0), dbus_interface=BOOK, timeout=60)
