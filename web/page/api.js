// The server's endpoints as functions. Every call carries the access cookie the first
// load set; a refusal comes back as an Error with the server's message, and the body
// (when JSON) as error.body.
export async function post(path, body) {
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
    credentials: 'same-origin',
  });
  const type = response.headers.get('Content-Type') || '';
  const reply = type.startsWith('application/json') ? await response.json() : await response.blob();
  if (!response.ok) {
    const error = new Error((reply && reply.error) || `${path}: HTTP ${response.status}`);
    error.body = reply;
    error.status = response.status;
    throw error;
  }
  return reply;
}

// Follows the running fit's state until it ends; `onState` gets every state.
export function followFit(onState) {
  return new Promise((resolve) => {
    const events = new EventSource('/api/fit/events');
    events.addEventListener('state', (event) => {
      const state = JSON.parse(event.data);
      onState(state);
      if (!state.running) {
        events.close();
        resolve(state);
      }
    });
    events.onerror = async () => {
      // The stream ended or broke: ask once for the state as it is.
      events.close();
      const state = await (await fetch('/api/fit', { credentials: 'same-origin' })).json();
      onState(state);
      if (!state.running) resolve(state);
      else setTimeout(() => followFit(onState).then(resolve), 500);
    };
  });
}
