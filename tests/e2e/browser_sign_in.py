#!/usr/bin/env python3
"""Plays the user in a real browser for the browser sign-in test.

Opens the given sign-in address in headless Chromium, driven over its DevTools protocol on a
pipe (--remote-debugging-pipe: JSON messages ending in a NUL byte, commands on the browser's
fd 3, answers on its fd 4), fills in the e-mail and password, presses the button, and waits
until the page has handed the token to the program's loopback port.

Usage: browser_sign_in.py <address> <email> <password>
Exit status: 0 handed over, 1 the page did not hand over, 2 the browser could not run.
"""

import json
import os
import shutil
import sys
import tempfile
import time


class Browser:
    def __init__(self, executable, profile):
        to_browser_r, self._out = os.pipe()
        self._in, from_browser_w = os.pipe()
        args = [executable, '--headless=new', '--no-sandbox', '--disable-gpu',
                '--no-first-run', '--no-default-browser-check', '--remote-debugging-pipe',
                '--user-data-dir=' + profile, 'about:blank']
        actions = [(os.POSIX_SPAWN_DUP2, to_browser_r, 3),
                   (os.POSIX_SPAWN_DUP2, from_browser_w, 4)]
        self.pid = os.posix_spawnp(executable, args, os.environ, file_actions=actions)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b''
        self._next_id = 0

    def call(self, method, params=None, session=None, timeout=30):
        self._next_id += 1
        message = {'id': self._next_id, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        os.write(self._out, json.dumps(message).encode() + b'\0')
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            answer = self._read()
            if answer.get('id') == self._next_id:
                if 'error' in answer:
                    raise RuntimeError('%s: %s' % (method, answer['error']))
                return answer.get('result', {})
        raise TimeoutError(method)

    def _read(self):
        while b'\0' not in self._buffer:
            chunk = os.read(self._in, 65536)
            if not chunk:
                raise EOFError('the browser closed its end of the pipe')
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b'\0', 1)
        return json.loads(message)

    def close(self):
        try:
            self.call('Browser.close', timeout=5)
        except Exception:
            pass
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass


def evaluate(browser, session, expression):
    result = browser.call('Runtime.evaluate',
                          {'expression': expression, 'returnByValue': True}, session)
    return result.get('result', {}).get('value')


def wait_for(browser, session, expression, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if evaluate(browser, session, expression):
            return True
        time.sleep(0.1)
    return False


def main():
    address, email, password = sys.argv[1:4]
    executable = shutil.which(os.environ.get('CHROMIUM', 'chromium'))
    if not executable:
        print('browser_sign_in: no chromium on this machine', file=sys.stderr)
        return 2
    profile = tempfile.mkdtemp(prefix='plodwise-chromium-')
    try:
        try:
            browser = Browser(executable, profile)
            target = browser.call('Target.createTarget', {'url': address})['targetId']
            session = browser.call('Target.attachToTarget',
                                   {'targetId': target, 'flatten': True})['sessionId']
        except Exception as failure:
            print('browser_sign_in: the browser could not run: %s' % failure, file=sys.stderr)
            return 2
        try:
            if not wait_for(browser, session,
                            "document.readyState === 'complete' && "
                            "!!document.getElementById('email')", 30):
                print('browser_sign_in: the sign-in page did not load', file=sys.stderr)
                return 1
            evaluate(browser, session,
                     "document.getElementById('email').value = %s;"
                     "document.getElementById('password').value = %s;"
                     "document.getElementById('submit').click();"
                     % (json.dumps(email), json.dumps(password)))
            # The page goes on to the program's loopback port with the token.
            if not wait_for(browser, session,
                            "location.hostname === '127.0.0.1' && "
                            "document.readyState === 'complete' && "
                            "document.body.innerText.indexOf('Signed in') >= 0", 30):
                error = evaluate(browser, session,
                                 "(document.getElementById('error') || {}).textContent")
                print('browser_sign_in: no hand-over (%s)' % error, file=sys.stderr)
                return 1
            return 0
        finally:
            browser.close()
    finally:
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
