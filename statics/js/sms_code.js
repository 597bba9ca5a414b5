// Asking for an SMS verification code: the phone number format check, and the button that
// sends the code and then counts down before it may be pressed again.

const RESEND_SECONDS = 60;

// True for a mainland mobile number: 1, a digit from 3 to 9, nine more digits.
export function isMobileNumber(text) {
  return /^1[3-9]\d{9}$/.test(text);
}

// Wires `button` to `send()` (which resolves with the server's envelope or throws). While the
// request runs and for a minute after a sent code, the button is disabled and shows the
// seconds left. `report(text, ok)` shows the outcome. `ready()` may return an error text to
// refuse sending (a missing or malformed number). Gives {countDown()}, which starts the waiting
// time without sending (for a code that another button has just sent).
export function codeButton(button, { send, report, ready }) {
  const label = button.textContent;
  let timer = null;

  function countDown(seconds) {
    button.disabled = true;
    button.textContent = seconds + ' 秒后重新获取';
    timer = setInterval(() => {
      seconds -= 1;
      if (seconds <= 0) {
        clearInterval(timer);
        timer = null;
        button.disabled = false;
        button.textContent = '重新获取验证码';
        return;
      }
      button.textContent = seconds + ' 秒后重新获取';
    }, 1000);
  }

  button.addEventListener('click', async () => {
    if (timer) return;
    const problem = ready ? ready() : '';
    if (problem) {
      report(problem, false);
      return;
    }
    button.disabled = true;
    button.textContent = '正在发送…';
    try {
      const answer = await send();
      report(answer.message || '验证码已发送', true);
      countDown(RESEND_SECONDS);
    } catch (error) {
      report(error && error.message ? error.message : '发送失败', false);
      button.disabled = false;
      button.textContent = label;
    }
  });
  return { countDown: () => { if (!timer) countDown(RESEND_SECONDS); } };
}
