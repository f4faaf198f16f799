'''A ModemManager stand-in for the tests, on the system bus.

Parameters (JSON): "modem": false for no modem at all; "state": the modem's state (default 8, registered);
"send": what Sms.Send does: "sent" (the message's state becomes sent), "error" (a ModemManager error),
"stuck" (returns, but the message stays in the sending state) or "hang" (never answers).
'''
import time

import dbus
from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.ModemManager1'
MAIN_OBJ = '/org/freedesktop/ModemManager1'
MAIN_IFACE = 'org.freedesktop.ModemManager1'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

MM = 'org.freedesktop.ModemManager1'
MODEM_PATH = MAIN_OBJ + '/Modem/0'
SMS_SENDING, SMS_SENT = 4, 5

made = {'sms': 0, 'call': 0}


def load(mock, parameters):
    if not parameters.get('modem', True):
        return
    send_mode = parameters.get('send', 'sent')
    mock.AddObject(MODEM_PATH, MM + '.Modem', {'State': dbus.Int32(parameters.get('state', 8))}, [])
    modem = mockobject.objects[MODEM_PATH]
    modem.AddProperties(MM + '.Modem.Messaging', {'Messages': dbus.Array([], signature='o')})
    modem.AddProperties(MM + '.Modem.Voice', {'Calls': dbus.Array([], signature='o')})

    def send(sms):
        if send_mode == 'error':
            raise dbus.exceptions.DBusException('No network service', name=MM + '.Error.Core.Failed')
        if send_mode == 'hang':
            time.sleep(3600)
        sms.props[MM + '.Sms']['State'] = dbus.UInt32(SMS_SENT if send_mode == 'sent' else SMS_SENDING)

    def create(messaging, props):
        made['sms'] += 1
        path = f'{MAIN_OBJ}/SMS/{made["sms"]}'
        messaging.AddObject(path, MM + '.Sms', {'State': dbus.UInt32(1), 'Number': props['number'],
                                                'Text': props.get('text', '')}, [])
        mockobject.objects[path].AddMethod(MM + '.Sms', 'Send', '', '', send)
        return dbus.ObjectPath(path)

    def create_call(voice, props):
        made['call'] += 1
        path = f'{MAIN_OBJ}/Call/{made["call"]}'
        voice.AddObject(path, MM + '.Call', {'Number': props['number']}, [('Start', '', '', '')])
        return dbus.ObjectPath(path)

    modem.AddMethod(MM + '.Modem.Messaging', 'Create', 'a{sv}', 'o', create)
    modem.AddMethod(MM + '.Modem.Voice', 'CreateCall', 'a{sv}', 'o', create_call)
