'''A feedbackd stand-in for the tests, on the session bus.

Parameters (JSON): "answer": "ok" (default), "error" or "hang" (never answers).
'''
import time

import dbus

BUS_NAME = 'org.sigxcpu.Feedback'
MAIN_OBJ = '/org/sigxcpu/Feedback'
MAIN_IFACE = 'org.sigxcpu.Feedback'
SYSTEM_BUS = False


def load(mock, parameters):
    answer = parameters.get('answer', 'ok')

    def trigger(_self, app_id, event, hints, timeout):
        if answer == 'error':
            raise dbus.exceptions.DBusException('Unknown event', name='org.sigxcpu.Feedback.Error.InvalidArgs')
        if answer == 'hang':
            time.sleep(3600)
        return dbus.UInt32(1)

    mock.AddMethod(MAIN_IFACE, 'TriggerFeedback', 'ssa{sv}i', 'u', trigger)
