import { renderToString } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { AfterFirstFrame, laterPart, loadLaterParts } from '../laterParts';

function Panel({ name }: { name: string }) {
  return <p>panel {name}</p>;
}

describe('laterPart', () => {
  it('leaves what waits for the first frame out until the later parts are requested', async () => {
    const dialogs = (
      <AfterFirstFrame>
        <Panel name="dialogs" />
      </AfterFirstFrame>
    );
    expect(renderToString(dialogs)).not.toContain('panel');
    await loadLaterParts();
    expect(renderToString(dialogs)).toContain('panel <!-- -->dialogs');
  });

  const Likeness = ({ name }: { name: string }) => <p className="likeness">size {name}</p>;
  it.each([
    ['nothing', undefined, ''],
    ['its still likeness, with its props', Likeness, '<p class="likeness">size a</p>'],
  ])('draws %s while its code is on the way', (_, fallback, drawn) => {
    let arrive: (c: typeof Panel) => void = () => {};
    const Part = laterPart(() => new Promise<typeof Panel>((r) => (arrive = r)), fallback);
    const html = renderToString(<Part name="a" />);
    expect(html).not.toContain('panel');
    expect(html.replace(/<!--.*?-->|<template[^>]*><\/template>/g, '')).toBe(drawn);
    arrive(Panel);
  });

  it('draws at its first render once its code was loaded ahead', async () => {
    const Part = laterPart(() => Promise.resolve(Panel));
    await loadLaterParts();
    expect(renderToString(<Part name="b" />)).toContain('panel <!-- -->b');
  });
});
