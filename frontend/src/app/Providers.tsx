import * as Tooltip from '@radix-ui/react-tooltip';
import { BackendProvider, IdentityProvider, SignInGate } from '../identity/IdentityProvider';
import { ThemeProvider } from '../theme/ThemeProvider';
import { AppErrorBoundary } from './AppErrorBoundary';
import { AppRoot } from './AppRoot';

/** The application inside its providers, from the outside in. */
export function App() {
  return (
    <IdentityProvider>
      <BackendProvider>
        <ThemeProvider defaultTheme="light" disableTransitionOnChange>
          <Tooltip.Provider delayDuration={300}>
            <SignInGate>
              <AppErrorBoundary>
                <AppRoot />
              </AppErrorBoundary>
            </SignInGate>
          </Tooltip.Provider>
        </ThemeProvider>
      </BackendProvider>
    </IdentityProvider>
  );
}
