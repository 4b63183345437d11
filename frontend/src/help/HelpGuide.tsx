// The help guide: workflow, tools, keyboard shortcuts and advanced features in four tabs. It opens
// by itself when a project is opened while the preference asks for it (useOpenHelpGuideOnProjectOpen).
import * as Dialog from '@radix-ui/react-dialog';
import { useState } from 'react';
import { useAppStore } from '../store/appStore';
import { useFocusReturn } from '../ui/focusReturn';
import {
  ADVANCED,
  ANNOTATION_TOOLS,
  HELP_TABS,
  keyCaps,
  MEASUREMENT_TOOLS,
  NAVIGATION,
  SHORTCUT_BOXES,
  SUPPORTED_FUNCTIONS,
  WORKFLOW,
  type Card,
  type HelpTab,
} from './helpContent';
import { setHelpGuideOpen, useHelpState } from './helpState';
import './help.css';

function Cards({ cards, numbered = false }: { cards: readonly Card[]; numbered?: boolean }) {
  return (
    <div className="kv-help-cards">
      {cards.map((card, i) => (
        <div key={card.title} className="kv-help-card">
          <div className="kv-help-card-title">
            {numbered && <span className="kv-help-number">{i + 1}</span>}
            {card.title}
            {card.keyCap && <kbd className="kv-key">{card.keyCap}</kbd>}
          </div>
          <p>{card.text}</p>
        </div>
      ))}
    </div>
  );
}

function TabBody({ tab }: { tab: HelpTab }) {
  if (tab === 'Quick Start')
    return (
      <>
        <h3>Core Workflow</h3>
        <Cards cards={WORKFLOW} numbered />
        <h3>Navigation Basics</h3>
        <Cards cards={NAVIGATION} />
        <p className="kv-help-tip">
          <strong>Pro tip:</strong> press V at any time for the Select tool, Esc to cancel the current action.
        </p>
      </>
    );
  if (tab === 'Tools')
    return (
      <>
        <h3>Measurement Tools</h3>
        <Cards cards={MEASUREMENT_TOOLS} />
        <h3>Annotation Tools</h3>
        <Cards cards={ANNOTATION_TOOLS} />
        <p className="kv-help-tip">
          <strong>Excluded from estimates:</strong> Legend, Ruler, Note, Draw and Highlight are visual-only and do not contribute to quantity totals.
        </p>
      </>
    );
  if (tab === 'Shortcuts & Commands')
    return (
      <div className="kv-help-shortcuts">
        {SHORTCUT_BOXES.map((box) => (
          <section key={box.title} className="kv-help-card" aria-label={box.title}>
            <div className="kv-help-card-title">{box.title}</div>
            <table>
              <tbody>
                {box.rows.map((row) => (
                  <tr key={row.keys + row.action}>
                    <td>
                      {keyCaps(row.keys).map((k, i) => (
                        <kbd key={i} className="kv-key">
                          {k}
                        </kbd>
                      ))}
                    </td>
                    <td>{row.action}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </section>
        ))}
      </div>
    );
  return (
    <>
      {ADVANCED.map((part) => (
        <div key={part.section}>
          <h3>{part.section}</h3>
          <Cards cards={part.cards} />
          {part.section === 'Formulas & Sub-Items' && (
            <p>
              Supported Functions:{' '}
              {SUPPORTED_FUNCTIONS.map((f) => (
                <kbd key={f} className="kv-key">
                  {f}
                </kbd>
              ))}
            </p>
          )}
        </div>
      ))}
    </>
  );
}

export function HelpGuide() {
  const open = useHelpState((s) => s.helpGuideOpen);
  const showOnStartup = useAppStore((s) => s.preferences.showHelpGuideOnStartup);
  const setShowOnStartup = useAppStore((s) => s.setShowHelpGuideOnStartup);
  const [tab, setTab] = useState<HelpTab>('Quick Start');
  const giveFocusBack = useFocusReturn(open);
  return (
    // Not modal: the guide opens by itself with a project, and the Open or New press the user
    // makes right after must reach its button rather than the veil (the veil lets it through).
    // A press outside closes it; focus moving out does not (a menu it was opened from hands the
    // focus back to its button as the guide opens).
    <Dialog.Root open={open} onOpenChange={setHelpGuideOpen} modal={false}>
      <Dialog.Portal>
        <div className="kv-dialog-overlay kv-help-veil" />
        <Dialog.Content
          className="kv-dialog kv-help-guide"
          data-testid="help-guide"
          onCloseAutoFocus={giveFocusBack}
          onFocusOutside={(e) => e.preventDefault()}
        >
          <Dialog.Title className="kv-dialog-title">Help Guide</Dialog.Title>
          <Dialog.Description className="kv-visually-hidden">Quick Start, Tools, Shortcuts & Commands and Advanced: how to take off quantities with Korvanel.</Dialog.Description>
          <div role="tablist" className="kv-help-tabs">
            {HELP_TABS.map((t) => (
              <button key={t} type="button" role="tab" aria-selected={tab === t} className="kv-button kv-button-ghost" onClick={() => setTab(t)}>
                {t}
              </button>
            ))}
          </div>
          <div role="tabpanel" className="kv-help-body">
            <TabBody tab={tab} />
          </div>
          <div className="kv-help-footer">
            <label>
              <input type="checkbox" checked={!showOnStartup} onChange={(e) => setShowOnStartup(!e.target.checked)} /> Don't show this again
            </label>
            <span>v2.0</span>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
