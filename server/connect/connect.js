'use strict';

(function () {
  const params = new URLSearchParams(window.location.search);
  const port = params.get('desktop_auth') || '';
  const state = params.get('state') || '';
  const deviceId = params.get('did') || '';

  const form = document.getElementById('form');
  const button = document.getElementById('submit');
  const errorBox = document.getElementById('error');

  function showError(text) {
    errorBox.textContent = text;
    errorBox.hidden = false;
  }

  // The token only ever goes to the program's loopback port on this machine: the host is
  // fixed and the port must be a plain number.
  const portNumber = /^[0-9]{1,5}$/.test(port) ? Number(port) : 0;
  if (portNumber < 1 || portNumber > 65535 || state === '' || state.length > 256 ||
      deviceId === '' || deviceId.length > 128) {
    form.hidden = true;
    showError('This sign-in link is not valid. Start the sign-in again from the Plodwise program.');
    return;
  }

  form.addEventListener('submit', async function (event) {
    event.preventDefault();
    errorBox.hidden = true;
    const email = document.getElementById('email').value.trim();
    const password = document.getElementById('password').value;
    if (email === '' || password === '') {
      showError('Enter your e-mail and password.');
      return;
    }
    button.disabled = true;
    try {
      const response = await fetch('/api/auth/login', {
        method: 'POST',
        credentials: 'omit',
        cache: 'no-store',
        headers: {
          'Content-Type': 'application/json',
          'X-Plodwise-Client': 'web',
          'X-Device-Id': deviceId,
        },
        body: JSON.stringify({ email: email, password: password, turnstileToken: '' }),
      });
      let body = {};
      try {
        body = await response.json();
      } catch (ignored) {
        body = {};
      }
      if (!response.ok || typeof body.token !== 'string' || body.token === '') {
        showError(typeof body.message === 'string' && body.message !== ''
          ? body.message : 'Sign-in failed. Please try again.');
        button.disabled = false;
        return;
      }
      form.hidden = true;
      document.getElementById('done').hidden = false;
      window.location.replace('http://127.0.0.1:' + String(portNumber) + '/?token=' +
        encodeURIComponent(body.token) + '&state=' + encodeURIComponent(state));
    } catch (failure) {
      showError('The server could not be reached. Please try again.');
      button.disabled = false;
    }
  });
})();
