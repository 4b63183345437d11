import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Button } from '../ui/Button';
import { Icon } from '../ui/icons';

interface Props {
  children: ReactNode;
  fallback?: ReactNode;
}
interface State {
  error: Error | null;
  componentStack: string;
}

/** Replaces the application with an error screen when rendering fails below it. Nothing is sent anywhere. */
export class AppErrorBoundary extends Component<Props, State> {
  state: State = { error: null, componentStack: '' };

  static getDerivedStateFromError(error: Error): Partial<State> {
    return { error };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error('Uncaught error:', error, info.componentStack);
    this.setState({ componentStack: info.componentStack ?? '' });
  }

  render() {
    if (!this.state.error) return this.props.children;
    if (this.props.fallback) return this.props.fallback;
    return (
      <main className="kv-error-screen" role="alert">
        <Icon name="alert" size={40} className="kv-error-icon" />
        <h1>Something went wrong</h1>
        <p>The application encountered an unexpected error. It has been written to the log.</p>
        <pre className="kv-error-details">
          {String(this.state.error)}
          {this.state.componentStack}
        </pre>
        <Button variant="primary" onClick={() => window.location.reload()}>
          Reload Application
        </Button>
      </main>
    );
  }
}
