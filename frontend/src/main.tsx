import '@fontsource-variable/geist';
import '@fontsource-variable/geist-mono';
import './styles/tokens.css';
import './styles/app.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/Providers';
import { holdTypingForDialogs } from './app/dialogTyping';
import { FirstScreenHandOver } from './app/earlyInput';
import { installIdentityRouting } from './identity/identitySetup';
import { readRgbaBody } from './canvas/rgbaBody';
import * as shell from './shell';
import { replacePageDialogs } from './shell/dialog';
import { routeExternalLinks } from './shell/opener';
import { appStore, projectPersistence } from './store/appStore';

replacePageDialogs(window);
holdTypingForDialogs(appStore);
routeExternalLinks(document);
// End-to-end tests drive the bridge and the store through the same modules the application uses.
Object.assign(globalThis, { __KORVANEL_SHELL__: shell, __KORVANEL_STORE__: appStore, __KORVANEL_PERSISTENCE__: projectPersistence, __KORVANEL_RGBA__: readRgbaBody });

// The platform decides the page-image URLs; identity requests must be routed before anything asks.
Promise.allSettled([shell.initPlatform(), installIdentityRouting()]).finally(() => {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <App />
      <FirstScreenHandOver />
    </StrictMode>,
  );
});
