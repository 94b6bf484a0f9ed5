// The server's JSON API, one function a call. Errors come back as ApiError with
// the server's own message.

export class ApiError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

async function request(method, path, body) {
  const init = { method, headers: { Accept: 'application/json' } };
  if (body instanceof FormData) {
    init.body = body;
  } else if (body !== undefined) {
    init.body = JSON.stringify(body);
    init.headers['Content-Type'] = 'application/json';
  }
  let reply;
  try {
    reply = await fetch(path, init);
  } catch (error) {
    throw new ApiError(0, 'the server does not answer (' + error.message + ')');
  }
  const text = await reply.text();
  let data = null;
  try {
    data = text ? JSON.parse(text) : null;
  } catch {
    data = null;
  }
  if (!reply.ok) {
    const message = data && typeof data.error === 'string' ? data.error : `${reply.status} ${reply.statusText}`;
    throw new ApiError(reply.status, message);
  }
  return data;
}

const base = (id) => '/api/sessions/' + encodeURIComponent(id);

export const api = {
  create: (form) => request('POST', '/api/sessions', form),
  session: (id) => request('GET', base(id)),
  instance: (id) => request('GET', base(id) + '/instance'),
  findings: (id, top) => request('GET', base(id) + '/findings?top=' + top),
  timetable: (id, which) => request('GET', base(id) + '/timetable?which=' + encodeURIComponent(which)),
  restore: (id, which) => request('POST', base(id) + '/restore', { which }),
  moves: (id, exam) => request('GET', base(id) + '/moves?exam=' + encodeURIComponent(exam)),
  move: (id, exam, period, room) => request('POST', base(id) + '/move', { exam, period, room }),
  swap: (id, a, b) => request('POST', base(id) + '/swap', { a, b }),
  undo: (id) => request('POST', base(id) + '/undo', {}),
  redo: (id) => request('POST', base(id) + '/redo', {}),
  pin: (id, exam, room) => request('POST', base(id) + '/pin', { exam, room }),
  unpin: (id, exam) => request('POST', base(id) + '/unpin', { exam }),
  solve: (id, seconds, threads, seed) => request('POST', base(id) + '/solve', { seconds, threads, seed }),
  stop: (id) => request('POST', base(id) + '/stop', {}),
  eventsUrl: (id) => base(id) + '/events',
  solutionUrl: (id) => base(id) + '/solution',
  reportUrl: (id) => base(id) + '/report',
};
