import { describe, expect, it } from 'vitest';
import { TITLE_BAR_IDLE, titleBarDown, titleBarMove, titleBarUp, type TitleBarAction, type TitleBarPress } from './titleBarPress';

type Input = ['down', number, number, number] | ['move', number, number, boolean] | ['up'];

/** The actions a sequence of title-bar inputs asks for, in order (none left out). */
function actions(inputs: Input[]): TitleBarAction[] {
  let state: TitleBarPress = TITLE_BAR_IDLE;
  const out: TitleBarAction[] = [];
  for (const input of inputs) {
    const step = input[0] === 'down' ? titleBarDown(input[1], input[2], input[3]) : input[0] === 'move' ? titleBarMove(state, input[1], input[2], input[3]) : titleBarUp();
    state = step.state;
    if (step.action !== 'none') out.push(step.action);
  }
  return out;
}

describe('a press on the title bar', () => {
  it.each<[string, Input[], TitleBarAction[]]>([
    ['a double-click maximises and moves nothing', [['down', 100, 10, 1], ['up'], ['down', 100, 10, 2], ['up']], ['toggleMaximize']],
    ['a press held still moves nothing', [['down', 100, 10, 1], ['move', 101, 11, true], ['up']], []],
    ['a drag moves the window once, from the first move past the threshold', [['down', 100, 10, 1], ['move', 102, 10, true], ['move', 112, 18, true], ['move', 140, 30, true], ['up']], ['startMove']],
    ['a move after the release moves nothing', [['down', 100, 10, 1], ['up'], ['move', 160, 40, false]], []],
    ['a move with the button up (its release unseen) ends the press', [['down', 100, 10, 1], ['move', 160, 40, false], ['move', 170, 50, true]], []],
    ['a move with no press moves nothing', [['move', 160, 40, true]], []],
  ])('%s', (_what, inputs, expected) => {
    expect(actions(inputs)).toEqual(expected);
  });
});
