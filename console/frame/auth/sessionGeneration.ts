// Page-wide counter of session changes. Every asynchronous flow remembers it when it starts
// and drops its result when it has moved on, so a slow answer never overwrites a newer session.

let generation = 0;

export function sessionGeneration(): number {
  return generation;
}

export function bumpSessionGeneration(): number {
  generation += 1;
  return generation;
}
