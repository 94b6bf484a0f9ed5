// What the grid shows of an instance beyond the session's figures (the days
// and times of the periods, the rooms and their seats, each exam's size), from
// the server's description of it.

export function readInstance(instance) {
  const sizes = {};
  for (const exam of instance.exams ?? []) sizes[exam.exam] = exam.size;
  return {
    family: instance.family,
    name: instance.name ?? '',
    periods: (instance.periods ?? []).map((period) => ({
      day: period.date ?? (period.day !== undefined ? 'day ' + period.day : ''),
      time: (period.time ?? '').slice(0, 5),
    })),
    rooms: (instance.rooms ?? []).map((room) => ({ capacity: room.capacity })),
    sizes,
  };
}

// Rows of the grid: the exam track's days (periods sharing a date), or for
// the first family one row that wraps.
export function gridRows(layout) {
  const all = layout.periods.map((_, index) => index);
  if (layout.periods.every((period) => !period.day)) return [{ day: '', periods: all }];
  const rows = [];
  for (const index of all) {
    const day = layout.periods[index].day;
    if (!rows.length || rows[rows.length - 1].day !== day) rows.push({ day, periods: [] });
    rows[rows.length - 1].periods.push(index);
  }
  return rows;
}

export function periodLabel(layout, period) {
  const info = layout.periods[period];
  if (!info || !info.time) return 'period ' + period;
  return `period ${period} \u00b7 ${info.time}`;
}

export function roomLabel(layout, room) {
  const info = layout.rooms[room];
  return info && info.capacity !== undefined ? `room ${room} (${info.capacity})` : 'room ' + room;
}
