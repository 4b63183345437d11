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
          <SignInGate>
            <AppErrorBoundary>
              <AppRoot />
            </AppErrorBoundary>
          </SignInGate>
        </ThemeProvider>
      </BackendProvider>
    </IdentityProvider>
  );
}
