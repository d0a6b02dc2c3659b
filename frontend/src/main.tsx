import { render } from 'preact';
import { Router } from './router';
import './styles/index.css';

const root = document.getElementById('root');
if (root) render(<Router />, root);
