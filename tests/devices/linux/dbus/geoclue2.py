'''A GeoClue2 stand-in for the tests, on the system bus.

Parameters (JSON): "locations": a list of [latitude, longitude, accuracy, altitude, speed], announced one
after the other when the client is started (null for a value the location lacks: it is then left out);
"answer": what GetClient does: "ok" (default), "error" or "hang" (never answers).
'''
import time

import dbus
from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.GeoClue2'
MAIN_OBJ = '/org/freedesktop/GeoClue2/Manager'
MAIN_IFACE = 'org.freedesktop.GeoClue2.Manager'
SYSTEM_BUS = True

GC = 'org.freedesktop.GeoClue2'
CLIENT_PATH = '/org/freedesktop/GeoClue2/Client/1'
KEYS = ['Latitude', 'Longitude', 'Accuracy', 'Altitude', 'Speed']


def load(mock, parameters):
    answer = parameters.get('answer', 'ok')
    locations = parameters.get('locations', [])

    def start(client):
        previous = dbus.ObjectPath('/')
        for i, values in enumerate(locations):
            path = f'/org/freedesktop/GeoClue2/Location/{i + 1}'
            props = {k: dbus.Double(v) for k, v in zip(KEYS, values) if v is not None}
            props.update({'Heading': dbus.Double(-1), 'Description': '',
                          'Timestamp': dbus.Struct((dbus.UInt64(0), dbus.UInt64(0)), signature='tt')})
            if path not in mockobject.objects:  # a client started again announces the same locations
                client.AddObject(path, GC + '.Location', props, [])
            client.props[GC + '.Client']['Location'] = dbus.ObjectPath(path)
            client.EmitSignal(GC + '.Client', 'LocationUpdated', 'oo', [previous, dbus.ObjectPath(path)])
            previous = dbus.ObjectPath(path)
        client.props[GC + '.Client']['Active'] = True

    def get_client(manager):
        if answer == 'error':
            raise dbus.exceptions.DBusException('Not allowed', name='org.freedesktop.DBus.Error.AccessDenied')
        if answer == 'hang':
            time.sleep(3600)
        if CLIENT_PATH not in mockobject.objects:
            manager.AddObject(CLIENT_PATH, GC + '.Client',
                              {'Location': dbus.ObjectPath('/'), 'DistanceThreshold': dbus.UInt32(0),
                               'TimeThreshold': dbus.UInt32(0), 'DesktopId': '', 'RequestedAccuracyLevel': dbus.UInt32(0),
                               'Active': False},
                              [('Stop', '', '', '')])
            mockobject.objects[CLIENT_PATH].AddMethod(GC + '.Client', 'Start', '', '', start)
        return dbus.ObjectPath(CLIENT_PATH)

    mock.AddMethod(MAIN_IFACE, 'GetClient', '', 'o', get_client)
