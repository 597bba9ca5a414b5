// Who is signed in on this browser, shared by the workspace pages.

import { ApiError, get, post } from './api.js';

// The signed-in teacher as {teacher, name, role, subject, isAdmin}, or null when this browser
// has no teacher session. Other failures reject.
export async function currentTeacher() {
  // The workspace page starts this request in its head, before its modules have loaded.
  const started = window.classroomCurrentTeacher;
  window.classroomCurrentTeacher = null;
  try {
    const answer = await get('/api/current', undefined, started ? { started } : {});
    return {
      teacher: answer.teacher,
      name: answer.name || answer.teacher,
      role: answer.role || 'teacher',
      subject: answer.subject || '',
      isAdmin: answer.role === 'admin',
    };
  } catch (error) {
    if (error instanceof ApiError && (error.status === 401 || error.status === 404)) return null;
    throw error;
  }
}

// The signed-in teacher, or a move to the sign-in page when there is none.
export async function requireTeacher() {
  const teacher = await currentTeacher();
  if (!teacher) {
    window.location.replace('/');
    return new Promise(() => {});
  }
  return teacher;
}

// Signs this browser out (teacher and student alike) and returns to the sign-in page.
export async function signOut() {
  try {
    await post('/api/logout');
  } finally {
    sessionStorage.removeItem('classroom.student');
    window.location.href = '/';
  }
}

// The private student remembered from the sign-in answer on this browser tab, or null.
export function rememberedStudent() {
  try {
    return JSON.parse(sessionStorage.getItem('classroom.student') || 'null');
  } catch (error) {
    return null;
  }
}

// Keeps the private student's sign-in answer for the student page (the server has no route
// that tells a student who they are).
export function rememberStudent(user) {
  sessionStorage.setItem('classroom.student', JSON.stringify(user));
}
